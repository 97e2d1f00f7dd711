#pragma once
// importa-conveniado-lote: the import jobs without a window, for the staff
// who schedule imports. It logs in like the login window, runs one kind of
// import over the files given, shows its progress on stderr and ends with a
// summary on stdout.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QTextStream;

namespace SaidaLote {
constexpr int Sucesso = 0;      // no occurrence written
constexpr int Ocorrencias = 1;  // occurrences written (or inconsistent data shown)
constexpr int Falha = 2;        // the run stopped on a failure, or the kind is not available
constexpr int Configuracao = 3; // arguments, configuration, connection or login
}

struct AmbienteLote {
    QTextStream* saida = nullptr; // the summary
    QTextStream* erro = nullptr;  // progress, messages and failures
    // stderr is a terminal: a progress bar redrawn in place; otherwise a
    // few plain lines.
    bool terminal = false;
    // Asks for the password without echo; nullopt when there is no terminal
    // to ask on. Empty: the terminal of the process (/dev/tty).
    std::function<std::optional<QString>(const QString& pergunta)> lerSenha;
};

// Runs the whole command (argumentos[0] is the program's name) and returns
// the exit status.
int ExecutarLote(const QStringList& argumentos, AmbienteLote& ambiente);

// A text for the terminal with its control characters written as \xNN
// (with `quebras`, line feeds stay: a message of several lines).
QString TextoSeguroTerminal(const QString& texto, bool quebras = false);

// The error dialog's message as the command line words it: the lines that
// send the operator to the window's buttons are left out, the rest joined
// on one line.
QString MensagemErroLote(const QString& mensagem);

// The --help text.
QString TextoAjudaLote();

// With --pasta-entrada, the JSON summary of each file: RESUMO.json becomes
// RESUMO-NOME.json, NOME being the file's name without its extension
// (RESUMO without an extension: RESUMO-NOME).
QString ArquivoResumoJsonPasta(const QString& resumo, const QString& arquivo);

// The password typed on the process's terminal, without echo.
std::optional<QString> LerSenhaTerminal(const QString& pergunta);
