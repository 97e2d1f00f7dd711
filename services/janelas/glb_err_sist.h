#pragma once
// GLB_ERR_SIST: the dialog through which TrataErro asks the operator what to
// do about a failure. It answers "REPETIR", "CANCELAR", "CONEXAO" or, for
// "Abortar", ends the program from inside itself.

#include "db/operador.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class GLB_ERR_SIST : public QDialog {
    Q_OBJECT
public:
    // Places and sizes are the design's, in twips; 15 twips make a pixel.
    static constexpr int TwipsPorPixel = 15;
    static constexpr int AlturaRecolhida = 3075;
    static constexpr int AlturaExpandida = 5145;

    explicit GLB_ERR_SIST(QWidget* parent = nullptr);

    // Fills the dialog for one failure (what TrataErro hands over).
    void preparar(const DadosErroDialogo& dados);
    // The answer as it stands: "CANCELAR" until a button says otherwise, so
    // the close box and Esc read as cancel.
    QString resposta() const { return m_resposta; }

    // The window's height in twips, frame included, as the design measures it.
    int alturaTwips() const;
    bool expandido() const { return alturaTwips() >= AlturaExpandida; }
    // The message box text exactly as set (line breaks "\r\n").
    QString textoMensagem() const { return m_mensagem; }

    // Shows the dialog modally and returns the answer.
    static QString perguntar(const DadosErroDialogo& dados, QWidget* parent = nullptr);

public slots:
    void mostrarSql();      // BTN_SQL
    void repetir();         // btnRepetir
    void cancelar();        // btnCancelar
    void abortar();         // btnAbortar
    void detalhes();        // btnDetalhes
    void paramConexao();    // btnParamConexao

protected:
    void showEvent(QShowEvent* evento) override;
    void changeEvent(QEvent* evento) override;
    void done(int resultado) override;

private:
    void definirAltura(int twips);
    void definirMensagem(const QString& texto);

    QPlainTextEdit* m_lblErro;
    QLabel* m_imgFigura;
    QPushButton* m_btnSql;
    QPushButton* m_btnRepetir;
    QPushButton* m_btnCancelar;
    QPushButton* m_btnAbortar;
    QPushButton* m_btnDetalhes;
    QPushButton* m_btnParamConexao;
    QPlainTextEdit* m_txtErro;
    QTimer* m_timer1;
    QString m_ultimoSql;
    QString m_mensagem;
    QString m_resposta = QStringLiteral("CANCELAR");
    bool m_ativado = false;
};
