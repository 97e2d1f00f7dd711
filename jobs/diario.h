#pragma once
// The journal of import runs, kept in the management database itself (the
// table KIVO_IMPORTACAO, made the first time it is needed): one row per
// file imported, with the file's content hash and size, the kind of import,
// the user, start and end, its situation and the last line committed. The
// mark of the last line is written in the same transaction as the line (or
// as the group of lines that shares one), so
// that after a kill at any instant the row says exactly which lines are in
// the database: a resume redoes none of them and skips none.
//
// To clear it (for example after restoring an old backup of the database):
//   DELETE FROM KIVO_IMPORTACAO            -- everything
//   DELETE FROM KIVO_IMPORTACAO WHERE ID = n

#include "db/comandosql.h"

#include <QHash>
#include <QString>
#include <optional>

struct SituacaoDiario {
    qint64 id = 0;
    QString tipo;          // the kind of import (its log's name)
    QString situacao;      // "ANDAMENTO", "CONCLUIDO", "INTERROMPIDO"
    qint64 ultimaLinha = 0;
    // How long the run's occurrence log was (bytes) when the last line was
    // committed: a resume cuts the log back to it, so the occurrences of
    // the lines it runs again are not written twice. -1: not known.
    qint64 tamanhoLog = -1;
    QString inicio;
    QString fim;
    qint64 usuario = 0;
};

// What to do with a file the journal already knows.
enum class DecisaoRepeticao {
    Recusar, // leave the file alone
    Repetir, // import it again from its first line (credits again)
    Retomar  // an interrupted import: go on after its last committed line
};

namespace Diario {
inline const QString Tabela = QStringLiteral("KIVO_IMPORTACAO");
inline const QString Andamento = QStringLiteral("ANDAMENTO");
inline const QString Concluido = QStringLiteral("CONCLUIDO");
inline const QString Interrompido = QStringLiteral("INTERROMPIDO");
}

// The decision asked of the person at the keyboard (the window): resume an
// interrupted import, or import a file again.
DecisaoRepeticao DecidirPeloOperador(const QString& arquivo, const SituacaoDiario& situacao);
// What importing a file of a kind (`tipo`, the journal's) again does to what
// its lines wrote, as a verb phrase the questions complete with the lines
// they mean ("atualiza outra vez os conveniados").
QString EfeitoNovaImportacao(const QString& tipo);

// The file's SHA-256 (hex) and size; false with Err() set when it cannot
// be read.
bool ResumoArquivo(const QString& caminho, QString& hash, qint64& tamanho);

class DiarioImportacao {
public:
    // Makes the table when it does not exist. False with Err() set.
    bool preparar();
    // The latest row for this content and kind, if any. A look-up that
    // failed is not "never imported": *ok false, with Err() set.
    std::optional<SituacaoDiario> ultimo(const QString& tipo, const QString& hash, qint64 tamanho, bool* ok = nullptr);
    // A new row "ANDAMENTO" at line 0, the log at `tamanhoLog` bytes. Its ID
    // is reserved (chaves.h), so two importers starting together get two
    // rows. `idVisto` is the newest row of this content that the decision
    // to import was taken on (0: none): when another importer has opened
    // a newer one since (two operators given the same file at once), no
    // row is made, *outroImportador is set and the result is false without
    // a failure in Err(). False with Err() set on a failure.
    bool abrir(const QString& tipo, const QString& hash, qint64 tamanho, const QString& arquivo, qint64 tamanhoLog,
               qint64 idVisto = 0, bool* outroImportador = nullptr);
    // Goes on with an existing row.
    bool continuar(qint64 id);
    // The last line committed and the log's length with its occurrences;
    // to be run inside the line's transaction.
    bool marcar(qint64 linha, qint64 tamanhoLog);
    // marcar's statement, for a caller that sends it with another; empty
    // without an entry.
    ComandoSql comandoMarca(qint64 linha, qint64 tamanhoLog) const;
    // The newest row of this kind of import, whatever the file (0: none).
    // A look-up that failed sets *falhou, with the failure in Err().
    qint64 ultimaEntrada(const QString& tipo, bool* falhou = nullptr);
    bool concluir();
    bool interromper();
    qint64 id() const { return m_id; }

private:
    bool situacao(const QString& situacao, bool comFim);
    qint64 m_id = 0;
};

// ---------------------------------------------------------------------------
// What an import carries from one line to the next, kept beside the journal
// and keyed by its entry (ID), so that a resumed import goes on exactly as
// the interrupted one would have: written in the same transaction as the
// line it belongs to, read back when the entry is resumed, deleted when the
// import of the entry ends. A new entry starts with nothing (an entry number
// handed out again after rows were deleted from KIVO_IMPORTACAO carries
// nothing of the old one). Runs without the journal keep theirs under ID 0.
//   KIVO_IMPORTACAO_CONTEXTO  named values (the last CNPJ read, ...)
//   KIVO_IMPORTACAO_PRESENCA  the members a member file listed, spared by
//                             the deactivation at its end
//   KIVO_IMPORTACAO_MENSAGEM  the members that already got a message
namespace EstadoImportacao {
inline const QString TabelaContexto = QStringLiteral("KIVO_IMPORTACAO_CONTEXTO");
inline const QString TabelaPresenca = QStringLiteral("KIVO_IMPORTACAO_PRESENCA");
inline const QString TabelaMensagem = QStringLiteral("KIVO_IMPORTACAO_MENSAGEM");
// Makes the tables that do not exist yet. False with Err() set.
bool preparar();
// Deletes what the entry carries, from every table. False with Err() set.
bool excluir(qint64 id);
}

// The named values an entry carries, with the last ones read or written
// kept here.
class ContextoImportacao {
public:
    // Reads the entry's values (a new entry has none). False with Err() set.
    bool carregar(qint64 id);
    qint64 id() const { return m_id; }
    QString valor(const QString& nome, const QString& padrao = {}) const { return m_valores.value(nome, padrao); }
    // Writes a value that changed, and nothing for one that did not (a
    // value never written reads as empty); runs inside the transaction of
    // the line it belongs to. False with Err().
    bool definir(const QString& nome, const QString& valor);
    // Deletes the entry's values. False with Err() set.
    bool excluir();
    // A simulation keeps the values in memory only: nothing is read from
    // or written to the table.
    void definirSoMemoria(bool soMemoria) { m_soMemoria = soMemoria; }

    // The values as they stood, to be put back when the database undid the
    // lines that wrote the later ones.
    QHash<QString, QString> valores() const { return m_valores; }
    void restaurar(const QHash<QString, QString>& valores) { m_valores = valores; }

private:
    qint64 m_id = 0;
    bool m_soMemoria = false;
    // A value stored has its row; one never stored, none (and reads empty).
    QHash<QString, QString> m_valores;
};
