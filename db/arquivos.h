#pragma once
// Files written whole or not at all. A full disk, a kill or a folder that
// refuses new files must never leave half a configuration file or half an
// occurrence line behind: the configuration is replaced through a temporary
// file renamed over it, and a log line is appended in one write that is cut
// back off when it could not be written whole.

#include <QByteArray>
#include <QString>
#include <functional>

// Occurrence logs and the query log hold customers' names and CPFs: read
// and write for the owner, read for the group, nothing for the others.
constexpr unsigned PermissaoLogs = 0640;

// Replaces the content of `caminho` with `conteudo`. The new content goes
// to a temporary file in the same folder, which keeps the old file's
// permissions (and owner, when the process may set it) and is renamed over
// it, so a reader sees the old file or the new one and never a mix. When
// the folder does not take the temporary file but the file itself can be
// written, the file is rewritten in place in one write, and put back as it
// was if that write falls short. False, with the reason in `erro`, when
// the file was left as it was.
bool SubstituirArquivo(const QString& caminho, const QByteArray& conteudo, QString* erro = nullptr);

// Appends `linha` to `caminho` in one write (a short one is followed by the
// rest), with `cabecalho` before it when the file is new or empty. A file it creates gets `permissao`. When
// the write (or the close) fails, the file is cut back to the size it had,
// so no torn line is left. False, with the reason in `erro`, on failure.
// `errnoFalha` receives the system's number of the failure.
bool AcrescentarInteiro(const QString& caminho, const QByteArray& cabecalho, const QByteArray& linha, unsigned permissao,
                        QString* erro = nullptr, int* errnoFalha = nullptr);

// Fault injection for tests: called before each step that can fail; a
// non-zero answer is taken as the errno of that step's failure. An empty
// function removes it.
enum class EtapaGravacao {
    CriarTemporario, // the temporary file beside the target
    Renomear,        // the temporary file written, before it replaces the target
    NoLugar,         // the in-place rewrite
    Acrescentar,     // the append of a line
    Fechar           // closing the file after an append
};
using FalhaGravacaoInjetada = std::function<int(EtapaGravacao etapa, const QString& caminho)>;
void DefinirFalhaGravacaoInjetada(FalhaGravacaoInjetada falha);
