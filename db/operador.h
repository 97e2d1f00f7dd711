#pragma once
// How the core reaches the person at the keyboard. The windows implement it
// with message boxes and the error dialog; the command-line runner writes to
// stderr; tests record what would have been shown and answer from a script.

#include <QString>
#include <functional>

enum class TipoMensagem {
    Inconsistencia, // "Inconsistência de Dados", critical icon
    Advertencia,    // "Advertência", exclamation icon
    Informacao,     // "Informação", information icon
    Simples,        // plain box, application title, no icon
    FalhaGeral      // "Falha Geral", critical icon; the program ends after it
};

// What the error dialog GLB_ERR_SIST shows.
struct DadosErroDialogo {
    QString titulo;      // the failure's source: the window caption
    QString mensagem;    // classification text for lblErro
    QString detalhe;     // number " - " description for txtErro
    QString ultimoSql;   // what "S&ql" shows
    bool cancelarPermitido = false;
    bool repetirPermitido = false;
};

// What the authorization dialog GLB_AUTR_CONC is set up with
// (IniciaVariaveis): the procedure a supervisor is asked to authorize.
struct DadosAutorizacao {
    qint32 CdProcd = 0;
    QString DsProcd;
    qint16 CodigodoCaixa = 0; // cash register, recorded with the authorization
    QString NmForm;
    qint16 CD_VEND = 0;       // seller, procedure 9 only
    double TX_DESC = 0;       // discount rate being applied, procedure 9 only
    qint32 Acao = 6;
};

class InterfaceOperador {
public:
    virtual ~InterfaceOperador() = default;

    virtual void mostrarMensagem(TipoMensagem tipo, const QString& texto, const QString& titulo) = 0;
    // Shows the error dialog modally and answers "REPETIR", "CANCELAR",
    // "ABORTAR" or "CONEXAO". Closing it without a choice is "CANCELAR".
    virtual QString dialogoErro(const DadosErroDialogo& dados) = 0;
    virtual void ponteiroOcupado(bool ocupado) = 0;
    // Lets the window repaint during long work; a no-op without a window.
    virtual void processarEventos() {}
    virtual void bip() {}
    // A yes/no question ("Sim"/"Não"); true for "Sim". Without a person to
    // ask (the command line, the tests unless scripted) the answer is no.
    virtual bool perguntar(const QString& texto) { Q_UNUSED(texto) return false; }
    // The warning box with one more button beside "OK" (`acao`, such as
    // "Abrir log"); true when the operator chose it. Without a window it is
    // the plain warning, and the answer is no.
    virtual bool advertenciaComAcao(const QString& texto, const QString& acao);
    // Shows the authorization dialog modally and answers whether a
    // supervisor's authorization was recorded. Without a window nobody can
    // authorize: the answer is "not authorized".
    virtual bool pedirAutorizacao(const DadosAutorizacao&) { return false; }
};

// Installs the operator of this process (not owned). Without one, messages
// go to stderr and the error dialog answers "CANCELAR".
void DefinirOperador(InterfaceOperador* operador);
InterfaceOperador& Operador();

// Message-box titles, exactly as the operators know them.
QString TituloMensagem(TipoMensagem tipo);
QString TituloAplicacao();

void MsgInconsistencia(const QString& texto);
void MsgAdvertencia(const QString& texto);
void MsgInformacao(const QString& texto);
void MouseOcupado();
void MouseNormal();
void ProcessarEventos();

// Ends the process at once, releasing the connection and open files, without
// running any window's closing logic ("Abortar", "Falha Geral", cancelled
// login). Tests replace it to observe the request instead of dying.
using FuncaoEncerrar = std::function<void(int codigo)>;
void DefinirEncerramento(FuncaoEncerrar funcao);
[[noreturn]] void EncerrarAplicacao(int codigo = 0);

// The operator used when none is installed: plain text on stderr.
class OperadorConsole : public InterfaceOperador {
public:
    void mostrarMensagem(TipoMensagem tipo, const QString& texto, const QString& titulo) override;
    QString dialogoErro(const DadosErroDialogo& dados) override;
    void ponteiroOcupado(bool) override {}
};
