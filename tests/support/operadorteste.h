#pragma once
// An operator for tests: records every message, error dialog, question and
// request for an authorization, answers each from its own queue (the
// dialog "CANCELAR", a question "Não", an authorization "not authorized"
// when empty), and turns the request to end the program into an exception
// the test can catch.

#include "db/operador.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <stdexcept>

struct EncerramentoSolicitado : std::runtime_error {
    explicit EncerramentoSolicitado(int c) : std::runtime_error("encerramento solicitado"), codigo(c) {}
    int codigo;
};

class OperadorTeste : public InterfaceOperador {
public:
    struct Mensagem {
        TipoMensagem tipo;
        QString texto;
        QString titulo;
    };

    OperadorTeste();  // installs itself and the exception-throwing end
    ~OperadorTeste() override;

    void mostrarMensagem(TipoMensagem tipo, const QString& texto, const QString& titulo) override;
    QString dialogoErro(const DadosErroDialogo& dados) override;
    void ponteiroOcupado(bool ocupado) override;
    void processarEventos() override { ++eventosProcessados; }
    bool perguntar(const QString& texto) override
    {
        perguntas << texto;
        return respostasPerguntas.isEmpty() ? false : respostasPerguntas.takeFirst();
    }
    bool pedirAutorizacao(const DadosAutorizacao& dados) override;
    // The warning is recorded like any other; the extra button is taken
    // from its own queue (OK when empty).
    bool advertenciaComAcao(const QString& texto, const QString& acao) override
    {
        mostrarMensagem(TipoMensagem::Advertencia, texto, TituloMensagem(TipoMensagem::Advertencia));
        acoesOferecidas << acao;
        return respostasAcao.isEmpty() ? false : respostasAcao.takeFirst();
    }

    QList<Mensagem> mensagens;
    QList<DadosErroDialogo> dialogos;
    QStringList respostas;      // consumed front first
    QStringList perguntas;      // yes/no questions asked
    QList<bool> respostasPerguntas; // their answers, front first ("Não" when empty)
    QStringList acoesOferecidas;    // the extra buttons of the warnings shown
    QList<bool> respostasAcao;      // whether each was chosen, front first
    QList<DadosAutorizacao> autorizacoes;
    QList<bool> respostasAutorizacao; // consumed front first
    bool ocupado = false;
    int eventosProcessados = 0;
    // Runs when an error dialog opens, before its answer is taken: what the
    // operator waits for before answering (a database given back before
    // "Repetir"), or a fault a test brings about there.
    std::function<void()> aoDialogo;

    void limpar();
};
