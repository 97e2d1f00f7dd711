#pragma once
// The statement helpers through which all database work of the system runs.
// Each builds one statement as text, records it in UltimoSql, hands it to the
// query log and runs it on the shared connection. Values arrive already
// written as SQL literals: use TextoSql / NumeroSql / DataBanco for them.

#include "db/comandosql.h"
#include "db/erro.h"
#include "db/registros.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

// A text literal: single quotes, every quote inside doubled. This is the one
// routine through which outside text enters SQL.
QString TextoSql(const QString& texto);
// Number literals with "." as decimal point whatever the locale, never in
// exponent form.
QString NumeroSql(double valor);
QString NumeroSql(qint64 valor);
inline QString NumeroSql(int valor) { return NumeroSql(qint64(valor)); }

// What a look-up answered, in the manner of std::expected: found (with the
// value, for a single value), not found (the statement answered with no row,
// or with a null), or failed (the statement did not answer: a lock time-out,
// a deadlock, a statement time-out, a conversion error, a lost connection;
// the failure comes with it). A failure is never "not found": a customer
// read as missing because its look-up timed out is created a second time.
class [[nodiscard]] ResultadoBusca {
public:
    static ResultadoBusca achado(const QVariant& valor = QVariant(true));
    static ResultadoBusca naoAchado();
    static ResultadoBusca falha(const ErroPendente& erro);

    bool achou() const { return m_situacao == Situacao::Achou; }
    bool falhou() const { return m_situacao == Situacao::Falhou; }
    // The value found (the first column of the first row); an invalid
    // QVariant when there was none. Ask falhou() first: a failed look-up has
    // no value.
    const QVariant& valor() const
    {
        Q_ASSERT(!falhou());
        return m_valor;
    }
    // The value as the whole number a code is (0 when nothing was found).
    qint64 inteiro() const;
    // The failure of a look-up that failed (number, source, description).
    const ErroPendente& erro() const { return m_erro; }

    // The answer as SelecionaValor always gave it: the value, or an invalid
    // QVariant for no row and for a failure alike. Only for the few places
    // outside the imports that take a failure as "nothing" on purpose (the
    // banner's database version, the login's branch group, a permission
    // that is then refused); an import never does.
    QVariant valorOuVazio() const { return falhou() ? QVariant() : m_valor; }

private:
    enum class Situacao { Achou, NaoAchou, Falhou };
    Situacao m_situacao = Situacao::NaoAchou;
    QVariant m_valor;
    ErroPendente m_erro;
};

// INSERT; columns whose value is "NULL", "##", "''" or empty are left out
// (the first column always goes). False with Err() set when it failed.
bool Inserir(const QString& tabela, const QStringList& campos, const QStringList& valores);
// UPDATE of every column; on failure asks TrataErro (cancel, repeat).
bool Alterar(const QString& tabela, const QStringList& campos, const QStringList& valores, const QString& condicao);
// SELECT into `rs`; true when at least one row came back. The generic
// failure is retried once a second for a bounded number of times, then
// handed to TrataErro like any other failure (cancel, no repeat).
bool Selecionar(Registros& rs, const QString& tabela, const QString& campos, const QString& condicao,
                const QString& ordem, bool leituraSuja = false, bool semTempoLimite = false);
// The first column of the first row: achou() with it, not found when no
// row came back or it is null, falhou() when the statement failed (the
// failure travels in the answer, not in Err()). Nothing is shown to the
// operator: the caller decides what a failure does.
ResultadoBusca SelecionaValor(const QString& tabela, const QString& campo, const QString& condicao);
// The column's maximum plus one as text, "1" when there is none. On failure
// returns an empty text with *ok false and Err() set.
QString ProximoCodigo(const QString& tabela, const QString& coluna, const QString& condicao, bool* ok = nullptr);

// The same helpers for records and conditions written with typed values
// (comandosql.h). They follow the same rules, fill CamposSql / ValoresSql
// and record the full literal text in UltimoSql and the query log, but the
// database receives a statement prepared once per shape with bound values.
bool Inserir(const QString& tabela, const RegistroSql& registro);
// The check Inserir makes of a record's values against its columns (and
// the conversions it makes), on its own: false, with Err() set and the
// statement recorded as Inserir does, when a value cannot be written.
bool AjustarParaInserir(const QString& tabela, RegistroSql& registro);
// Records already checked (AjustarParaInserir), in order, in as few
// statements as the products allow: consecutive records of the same columns
// share one INSERT ... VALUES (...), (...), of at most 1,000 rows and 2,100
// bound values (SQL Server's limits), a value Inserir leaves out written
// as DEFAULT where another row of the statement has one. False with Err()
// set at the first statement that failed. Not for SQLite, which has no
// DEFAULT in a VALUES list.
// `antes`, when given, goes in front of the last INSERT, in the same text
// (only where Dialeto::comandosJuntos): a statement that would otherwise
// cost a round trip of its own.
bool InserirVarios(const QString& tabela, const QList<RegistroSql>& registros, const ComandoSql& antes = {});
bool Alterar(const QString& tabela, const RegistroSql& registro, const ComandoSql& condicao);
// One row's change for AlterarVarios: the columns and values that name the
// row (each row named once in a call), what its columns take, and which of
// them take their text at the end of what they hold instead (a null held
// taken as empty).
struct AlteracaoLinha {
    RegistroSql chave;
    RegistroSql valores;
    QStringList anexar;
};
// Rows of `tabela` changed in as few statements as the products allow:
// rows of the same key, columns and appended columns share one
// UPDATE joined to a VALUES list of their values (Dialeto::alterarVarios),
// of at most 1,000 rows and 2,100 bound values (SQL Server's limits). Not
// shown to the operator: false with Err() set at the first statement that
// failed. `antes` as for InserirVarios.
bool AlterarVarios(const QString& tabela, const QList<AlteracaoLinha>& linhas, const ComandoSql& antes = {});
bool Selecionar(Registros& rs, const QString& tabela, const QString& campos, const ComandoSql& condicao,
                const QString& ordem, bool leituraSuja = false, bool semTempoLimite = false);
ResultadoBusca SelecionaValor(const QString& tabela, const QString& campo, const ComandoSql& condicao);
// Selecionar for an import's line: the same statement and the same retries
// of the generic failure, but a failure is handed back (falhou(), with the
// failure in the answer) instead of being shown, so that the run's error
// handler can offer to run the line again. achou(): at least one row came
// back, in `rs`.
ResultadoBusca SelecionarLinhas(Registros& rs, const QString& tabela, const QString& campos, const ComandoSql& condicao,
                                const QString& ordem, bool leituraSuja = false, bool semTempoLimite = false);
// Alterar of one column set to an expression that carries values of its own
// ("OBS = OBS + ?"), so the statement keeps one shape whatever the values.
bool AlterarExpressao(const QString& tabela, const QString& campo, const ComandoSql& expressao,
                      const ComandoSql& condicao);

// SelecionaValor of the first row only (TOP 1 on SQL Server), `ordem`
// choosing which row that is.
ResultadoBusca SelecionaPrimeiroValor(const QString& tabela, const QString& campo, const ComandoSql& condicao,
                                const QString& ordem = {});
// A statement a job runs itself on the connection (a temporary table, an
// update through a join): recorded in UltimoSql like the helpers' own, and
// false with the failure in Err() when it did not run. Not shown to the
// operator: the caller decides.
bool ExecutarSql(const ComandoSql& comando);
// The same for a statement that returns rows.
bool ConsultarSql(const ComandoSql& comando, Registros& rs);
// Look-ups of one shape for many conditions in as few statements as the
// products allow: each condition is a branch "SELECT n, <campos> FROM
// <tabela> WHERE <condition>" of a UNION ALL, so the server judges each one
// exactly as the look-up of its own would. `linhas[n]` gets the rows of
// condition n (the first is the one its own look-up would have read
// first). False with Err() set when a statement failed; `linhas` is then
// empty. `registrarNoLog`: each statement goes to the query log, as the
// helpers' own look-ups do (for the look-ups of a helper it stands for).
// Look-ups of one shape that differ only in key values, for many lines in
// one statement that the server plans once (a UNION ALL of many branches is
// planned branch by branch): each line's values are a row of a VALUES list
// numbered KIVO_N, "SELECT K.KIVO_N, <campos> FROM (VALUES (0,?,?),(1,?,?))
// AS K (KIVO_N, <colunas>) INNER JOIN <juncao>", where `juncao` names each
// key as K.<coluna>. The values must be whole numbers, dates, or texts
// without letters (compared as the line's own "coluna = ?" or "coluna IN
// (...)" compares them: no case rule); `linhas[n]` gets the rows of
// line n. False with Err() set when a statement failed; `linhas` is then
// empty.
bool ConsultarPorChaves(const QString& campos, const QStringList& colunas, const QList<QList<ValorSql>>& chaves,
                        const QString& juncao, QList<QList<QVariantList>>& linhas, bool registrarNoLog = false);
// The same for one whole-number key per line (a customer's code, say),
// named K.<coluna> in `juncao`.
bool ConsultarPorCodigos(const QString& campos, const QString& coluna, const QList<qint64>& codigos, const QString& juncao,
                         QList<QList<QVariantList>>& linhas, bool registrarNoLog = false);
bool ConsultarVarias(const QString& tabela, const QString& campos, const QList<ComandoSql>& condicoes,
                     QList<QList<QVariantList>>& linhas, bool registrarNoLog = false);

// Date literal of the configured product for `data` (QDate, QDateTime or a
// day-first text such as 20/05/2024; also yyyy-mm-dd). Without a date the
// server's (or for SQLite, the local) date is used and handed back through
// `data`. With `somenteValor` the date's own text is returned instead.
// Sets *ok false (with Err()) when the server date could not be read.
QString DataBanco(QVariant* data = nullptr, bool somenteValor = false, bool* ok = nullptr);
inline QString DataBanco(const QDate& data)
{
    QVariant v(data);
    return DataBanco(&v);
}
// Time literal of the configured product; without a time, the current one.
QString HoraBanco(const QVariant& hora = {}, bool* ok = nullptr);

// Waits the given seconds on a monotonic clock, letting the window repaint.
void Aguarda(double segundos);

// Reads a date written day first (20/05/2024, 5/11/2008, 20-05-2024) or as
// yyyy-mm-dd; invalid QDate when the text is not a calendar date.
QDate LerData(const QString& texto);
// The same, and also a date written day first with a two-digit year, read
// as Windows reads one: 30 to 99 are 1930 to 1999, 00 to 29 are 2000 to
// 2029 (30/11/92 is 30 November 1992, 01/01/29 is 1 January 2029).
QDate LerDataAnoCurto(const QString& texto);

// How many times Selecionar retries the generic failure before it reports
// it, and the pause between tries (tests shorten both).
void DefinirTentativasFalhaGenerica(int tentativas, double pausaSegundos = 1.0);
