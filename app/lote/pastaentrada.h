#pragma once
// The folder a partner's files arrive in, imported by the runner on its own
// (importa-conveniado-lote --pasta-entrada PASTA): every *.txt of the folder,
// oldest first, each in a run of its own, then moved out of the way so the
// next run does not see it again:
//
//   PASTA/importados/        the run concluded without occurrences
//   PASTA/com-ocorrencias/   it concluded with occurrences; the occurrence
//                            log beside it as NAME.log (and the member
//                            import's conflicting registrations as
//                            NAME.inconsistencias.txt)
//   PASTA/falhou/            it stopped, or the journal refused it; what the
//                            runner said about it in NAME.motivo.txt
//
// A file that is still being written (changed in the last seconds, changed
// since the folder was read, or with the sender's lock file NAME.txt.lock
// or NAME.txt.lck beside it) is left for the next run. One runner at a time
// works on a folder: the others find its lock file and leave.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QTextStream;

namespace SubpastaEntrada {
inline const QString Importados = QStringLiteral("importados");
inline const QString ComOcorrencias = QStringLiteral("com-ocorrencias");
inline const QString Falhou = QStringLiteral("falhou");
}

// The lock file, in the folder itself so that every runner pointed at the
// folder finds it, whatever its user or working folder.
inline const QString ArquivoTravaPasta = QStringLiteral(".importa-conveniado-lote.trava");

struct ArquivoPasta {
    QString caminho; // absolute
    QString nome;
    qint64 tamanho = 0;
    QDateTime modificado;
};

// What one file's run gave.
struct ResultadoArquivoPasta {
    int codigo = 0;           // the runner's exit status for this file alone
    qint64 ocorrencias = 0;   // occurrence lines this run wrote
    QString log;              // the kind's occurrence log in the application's folder
    QStringList inconsistencias; // the grid's rows, cells joined by tabs
    // The run stopped because the database failed, not because of the
    // file: it stays in the folder (the next run resumes it with
    // --retomar), and the files after it are not tried.
    bool falhaBanco = false;
};

// Runs the import of one file, writing its messages and summary to the
// streams given.
using ImportarArquivoPasta = std::function<ResultadoArquivoPasta(const QString& caminho, QTextStream& saida, QTextStream& erro)>;

class ImportacaoPasta {
public:
    struct Parametros {
        QString pasta;
        // A file changed less than this long ago is still being written.
        int segundosEstavel = 30;
        // A simulation: every file is simulated and stays where it is.
        bool simular = false;
    };

    ImportacaoPasta(Parametros parametros, QTextStream& saida, QTextStream& erro);
    ~ImportacaoPasta();
    ImportacaoPasta(const ImportacaoPasta&) = delete;
    ImportacaoPasta& operator=(const ImportacaoPasta&) = delete;

    // Takes the folder's lock and reads the folder. nullopt: there are files
    // to import (log in, then executar); otherwise the exit status to end
    // with at once (another runner holds the folder, nothing to import, the
    // folder cannot be used).
    std::optional<int> preparar();

    // Imports the files found by preparar, in order, and moves each. The
    // exit status is the worst of its files'.
    int executar(const ImportarArquivoPasta& importar);

    const QList<ArquivoPasta>& prontos() const { return m_prontos; }

private:
    enum class Trava { Obtida, Ocupada, Falhou };
    Trava travar();
    void ler();
    void relatar(const QStringList& movidos, const QStringList& ficaram);
    bool aindaEmGravacao(const ArquivoPasta& arquivo, QString* motivo) const;
    std::optional<ArquivoPasta> estado(const QString& caminho) const;
    bool mover(const ArquivoPasta& arquivo, const QString& subpasta, const QStringList& sufixosAcompanhantes,
               QString* destino, QString* erro);

    Parametros m_parametros;
    QTextStream& m_saida;
    QTextStream& m_erro;
    int m_trava = -1;
    QList<ArquivoPasta> m_prontos;
    QStringList m_emGravacao; // names, with why
};

// The folder-import lines of what the runner printed: the progress bar's
// redraws and terminal controls taken out, so the text reads as a file.
QString TextoSemControlesDeTerminal(const QString& texto);
