#pragma once
// GLB_LOGIN: the login shown by the main window before anything can run.
// Cancelling or closing it ends the program; an accepted login reopens the
// connection and checks the branch's economic group.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TratadorTeclas;

class GLB_LOGIN : public QDialog {
    Q_OBJECT
public:
    explicit GLB_LOGIN(QWidget* parent = nullptr);

    // "Versão 2.0.7"
    static QString TextoVersao();

public slots:
    void confirmar();        // CMD_CONF "&OK"
    void cancelar();         // cmdCancel "&Cancelar"
    void pesquisarUsuario(); // CMD_PESQ_USU "..."
    void reject() override;

protected:
    void closeEvent(QCloseEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void descarregar();

    QLineEdit* m_txtUsuario;
    QLineEdit* m_txtSenha;
    QPushButton* m_cmdConf;
    QPushButton* m_cmdCancel;
    QPushButton* m_cmdPesqUsu;
    QLabel* m_lblVersion;
    TratadorTeclas* m_teclas;
    bool m_descarregado = false;
    // A refused login waits before answering, with the window repainting:
    // "OK" pressed again meanwhile is not a second attempt.
    bool m_conferindo = false;
};
