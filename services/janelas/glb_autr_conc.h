#pragma once
// GLB_AUTR_CONC: "Autorizações de Procedimentos", the box in which a
// supervisor who holds the right authorizes a procedure the logged-in user
// may not carry out. The caller sets it up with IniciaVariaveis, shows it
// modally and reads RetornoAutorizacao: true when the authorization was
// recorded in GLB_AUTR_CONC.

#include "db/operador.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TratadorTeclas;

class GLB_AUTR_CONC : public QDialog {
    Q_OBJECT
public:
    explicit GLB_AUTR_CONC(QWidget* parent = nullptr);

    // For procedure 9 a missing seller or discount rate is pointed out; the
    // values are kept all the same.
    void IniciaVariaveis(const DadosAutorizacao& dados);
    const DadosAutorizacao& dados() const { return m_dados; }

    bool RetornoAutorizacao() const { return m_retorno; }

    // Sets up, shows modally and answers RetornoAutorizacao.
    static bool perguntar(const DadosAutorizacao& dados, QWidget* parent = nullptr);

public slots:
    void confirmar(); // CMD_OK "&Ok"
    void cancelar();  // CMD_CANCELAR "&Cancela"
    void reject() override;

protected:
    void showEvent(QShowEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    bool teclaEspecial(QWidget* controle, QKeyEvent* evento);
    void completarCodigo();

    DadosAutorizacao m_dados;
    bool m_retorno = false;
    bool m_ativado = false;

    QLabel* m_lblTitulo;
    QLabel* m_lblDsProcd;
    QLineEdit* m_mskCdUsu;
    QLineEdit* m_txtSenha;
    QPushButton* m_cmdOk;
    QPushButton* m_cmdCancelar;
    TratadorTeclas* m_teclas;
};
