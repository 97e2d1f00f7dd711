/*
 * Prepares the database rows and writes the input files that the loyalty-customer import benchmark
 * measures. PrepararFidelidade works inside one transaction. It replaces the cities and price
 * classes and adds customers in three code ranges above the ordinary ones, with CPFs built from
 * matching bases. The generator's line kinds name customers in those same ranges through the same
 * constants, so the two sides must change together. GeradorFidelidade hands each file to a hidden
 * Gerador whose CPF, card and adoption counters persist across calls, and after each file it
 * shifts the existing-customer offset by that file's line count.
 */
#include "bench/fidelidade.h"
#include "bench/medicao.h"

#include "db/conexao.h"
#include "db/cp1252.h"
#include "db/erro.h"
#include "db/estado.h"
#include "db/registros.h"
#include "jobs/importacao.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdlib>

namespace {

// The shape kivo-bench gives the database: customers from code 100, each
// with the card 639273 + its code in ten digits + 000.
constexpr qint64 PrimeiroClienteComum = 100;
// Card of customer c, 19 characters. For example, c = 100 gives "639273" + "0000000100" + "000".
// It must build the same text as the card column that kivo-bench loads into the base.
QString cartaoDoCliente(qint64 c)
{
    return QStringLiteral("639273") + QStringLiteral("%1").arg(c, 10, 10, QLatin1Char('0')) + QStringLiteral("000");
}

// Customers the occurrences of the mixed file need, above every ordinary
// code: some without a card (adopted through their CPF, or named by a line
// whose card is another's), some with a valid CPF and a card, and pairs
// that share a CPF.
constexpr qint64 PrimeiroSemCartao = 5000000;
// The ranges start one million codes apart, so each range holds its customers only while adocoes +
// Grupo stays under one million.
constexpr qint64 PrimeiroComCartao = 6000000;
constexpr qint64 PrimeiroDuplo = 7000000;
// Size of each shared pool: the card holders, the CPF-sharing pairs and the extra card-less
// customers that case 14 names.
constexpr qint64 Grupo = 1000;
// Customer k of a range gets CpfValido(base + k). The generator names that same customer again by
// calling CpfValido with the same number. The bases are ten million apart, while the sequential
// CPFs start at 100000000, far below them.
constexpr qint64 BaseCpfSemCartao = 900000000;
constexpr qint64 BaseCpfComCartao = 910000000;
constexpr qint64 BaseCpfDuplo = 920000000;

void falhar(const QString& texto)
{
    FalharBench(texto);
}


const char* const Nomes[] = {"José", "João", "Ana", "Márcia", "Conceição", "Luís", "Sérgio", "Inês", "Antônio", "Beatriz"};
const char* const Sobrenomes[] = {"da Silva", "D'Ávila", "Gonçalves", "Sant'Anna", "Araújo",
                                  "O'Neil",   "Fonseca", "Brandão",   "Simões",    "Müller"};
// PrepararFidelidade inserts exactly these codes, names and states into GLB_CID, so a line's city
// is found unless the line asks for a bad one.
struct Cidade {
    int codigo;
    const char* nome;
    const char* uf;
};
const Cidade Cidades[] = {{8327, "FLORIANÓPOLIS", "SC"}, {8179, "JOINVILLE", "SC"},   {8047, "BLUMENAU", "SC"},
                          {8233, "SÃO JOSÉ", "SC"},      {8083, "CHAPECÓ", "SC"},     {8089, "CRICIÚMA", "SC"},
                          {8161, "ITAJAÍ", "SC"},        {7535, "CURITIBA", "PR"},    {7479, "LONDRINA", "PR"},
                          {8801, "PORTO ALEGRE", "RS"},  {8599, "CAXIAS DO SUL", "RS"}, {7107, "SÃO PAULO", "SP"},
                          {6291, "CAMPINAS", "SP"},      {6001, "RIO DE JANEIRO", "RJ"}, {4123, "BELO HORIZONTE", "MG"}};
// Only "A", "C" and "VIP" are inserted as price classes, so "b", "" and "outra" are classes the
// base lacks.
const char* const Classes[] = {"A", "b", "VIP", "C", "", "outra"};
const char* const Bairros[] = {"Centro", "Trindade", "Kobrasol", "Estreito", "Sant'Ana"};

using TipoArquivo = ArquivoFidelidade;

} // namespace

// Lines of every kind; counters run across files so no two files of a run
// create the same customer or card.
class GeradorFidelidade::Gerador {
public:
    // clientes is the number of ordinary customers that existente() picks from. adocoes is the
    // size of the card-less pool that case 13 cycles over.
    Gerador(qint64 clientes, qint64 adocoes) : m_clientes(clientes), m_adocoes(adocoes) {}

    // Line numbers start at 1. The number i alone decides a line's kind and most fields, and the
    // member counters make cards and CPFs new across calls.
    void gerar(const QString& arquivo, qint64 linhas, TipoArquivo tipo, bool parcial)
    {
        ArquivoGerado f(arquivo);
        for (qint64 i = 1; i <= linhas; ++i) {
            // The partial layout is the full one's first four fields.
            const QString l = linha(i, tipo);
            // A line without '#' (case 19) comes back whole from section, so a blank line stays
            // blank in the partial layout.
            f.linha(parcial ? l.section(u'#', 0, 3) : l);
        }
    }

private:
    // Code = 100 + (i * 104729 + offset) % clientes. For example, with clientes 200000, i = 1 and
    // offset 0, this picks customer 104829.
    QString existente(qint64 i) const
    {
        return cartaoDoCliente(PrimeiroClienteComum + (i * 104729 + m_deslocamento) % m_clientes);
    }
    // The first call yields "0627814" + "050000000000" (5000000000 * 10, padded to 12 digits).
    // Each call takes the next sequence number. These cards begin with 0, so they never equal a
    // card beginning with 6 from the base.
    QString cartaoNovo() { return QStringLiteral("0627814%1").arg((5000000000LL + m_seqCartao++) * 10, 12, 10, QLatin1Char('0')); }

    // Existentes and the mixed remainders 0–7 use an existing card, with a new CPF on odd i and
    // none on even i. Novos and remainders 8–11 use a new card and a new CPF. Remainders 12–19
    // produce one occurrence each.
    QString linha(qint64 i, TipoArquivo tipo)
    {
        if (tipo == TipoArquivo::Existentes)
            return campos(i, existente(i), i % 2 ? CpfValido(m_seqCpf++) : QString());
        if (tipo == TipoArquivo::Novos)
            return campos(i, cartaoNovo(), CpfValido(m_seqCpf++));
        switch (i % 20) {
        case 8: case 9: case 10: case 11:
            return campos(i, cartaoNovo(), CpfValido(m_seqCpf++));
        case 12: // city not found
            return campos(i, cartaoNovo(), CpfValido(m_seqCpf++), true);
        case 13: // adopted through the CPF, gets a card
            // The adoption counter wraps modulo adocoes. It persists across files, so
            // AdocoesFidelidade sizes the pool for the sum of every mixed file.
            return campos(i, cartaoNovo(), CpfValido(BaseCpfSemCartao + (m_adotados++ % m_adocoes)));
        case 14: // card of one, CPF of another without a card
            // Customers adocoes to adocoes + Grupo − 1 of the card-less range are added only for
            // this case, so it never names a customer kept for adoption.
            return campos(i, existente(i), CpfValido(BaseCpfSemCartao + m_adocoes + i % Grupo));
        case 15: // CPF of another who has a card
            return campos(i, existente(i), CpfValido(BaseCpfComCartao + i % Grupo));
        case 16: // card found, CPF of two
            // Both customers PrimeiroDuplo + 2k and + 2k + 1 carry CPF base + k.
            return campos(i, existente(i), CpfValido(BaseCpfDuplo + i % Grupo));
        case 17: // card not found, CPF of two
            return campos(i, cartaoNovo(), CpfValido(BaseCpfDuplo + i % Grupo));
        case 18: // not a customer line
            // With an empty card, the joined fields begin with '#'. mid(1) drops it, so the line
            // reads "ABC#" followed by the name.
            return QStringLiteral("ABC#") + campos(i, QString(), QString()).mid(1);
        case 19:
            return QStringLiteral("   ");
        default:
            // Remainders 0 to 7 of the mixed file.
            return campos(i, existente(i), i % 2 ? CpfValido(m_seqCpf++) : QString());
        }
    }

    // Joins sixteen fields with '#'. Every field except the card and CPF comes from i alone.
    QString campos(qint64 i, const QString& cartao, const QString& cpf, bool cidadeRuim = false) const
    {
        const Cidade& c = Cidades[i % std::size(Cidades)];
        // For example, i = 23 gives Nomes[3], Sobrenomes[2] (23 / 10) and Sobrenomes[3] (23 / 7):
        // "Márcia Gonçalves Sant'Anna".
        const QString nome = QString::fromUtf8(Nomes[i % 10]) + u' ' + QString::fromUtf8(Sobrenomes[(i / 10) % 10]) + u' '
            + QString::fromUtf8(Sobrenomes[(i / 7) % 10]);
        // Half of the CPFs come formatted, as the partners' systems write them.
        const QString cpfCampo = cpf.size() == 11 && i % 4 == 1
            ? cpf.left(3) + u'.' + cpf.mid(3, 3) + u'.' + cpf.mid(6, 3) + u'-' + cpf.right(2)
            : cpf;
        // Lines with i % 50 == 3 get an impossible date. Otherwise the date is 1940-01-01 plus (i
        // * 37) % 24000 days, so i = 1 gives "07/02/1940".
        const QString nascimento = i % 50 == 3 ? QStringLiteral("31/02/1980")
                                               : QDate(1940, 1, 1).addDays((i * 37) % 24000).toString(QStringLiteral("dd/MM/yyyy"));
        QStringList l{cartao,
                      nome,
                      cpfCampo,
                      QString::fromUtf8(Classes[i % 6]),
                      QStringLiteral("Rua D'Água, %1").arg(i % 900 + 1),
                      QString::fromUtf8(Bairros[i % 5]),
                      cidadeRuim ? QStringLiteral("FLORIPA") : QString::fromUtf8(c.nome),
                      QString::fromUtf8(c.uf),
                      QStringLiteral("88%1-%2").arg(i % 1000, 3, 10, QLatin1Char('0')).arg(i % 997, 3, 10, QLatin1Char('0')),
                      QStringLiteral("48"),
                      i % 7 ? QStringLiteral("3%1").arg(i % 10000000, 7, 10, QLatin1Char('0')) : QString(),
                      QStringLiteral("48"),
                      QString(),
                      QStringLiteral("cliente%1@exemplo.com.br").arg(i),
                      i % 2 ? QStringLiteral("F") : QStringLiteral("M"),
                      nascimento};
        // Empty fields still keep their separators, so every customer line has fifteen '#'.
        return l.join(u'#');
    }

public:
    // Existing customers of a later file start elsewhere.
    void deslocar(qint64 d) { m_deslocamento += d; }

private:
    // Count of ordinary customers, used as the modulus in existente(); zero would divide by zero.
    qint64 m_clientes;
    qint64 m_adocoes;
    // Sum of the line counts of the earlier files, added by deslocar after each file.
    qint64 m_deslocamento = 0;
    // Sequential CPFs start here, below every reserved base.
    qint64 m_seqCpf = 100000000;
    qint64 m_seqCartao = 0;
    qint64 m_adotados = 0;
};

namespace {

// Reports at most the first 300 characters of the failed statement, followed by the driver's
// error.
void exec(QSqlQuery& q, const QString& sql)
{
    if (!q.exec(sql))
        falhar(QStringLiteral("%1\n%2").arg(sql.left(300), q.lastError().text()));
}

} // namespace

// Only codes from PrimeiroSemCartao up are deleted. The ordinary customers and cards therefore
// stay, and a second call rebuilds the same rows instead of adding duplicates.
void PrepararFidelidade(qint64 adocoes)
{
    QSqlDatabase db = Global().Conexao.banco();
    QSqlQuery q(db);
    // As SQL text, like the base itself: the driver's own transaction
    // switch leaves ODBC's autocommit off on PostgreSQL.
    exec(q, QStringLiteral("BEGIN"));
    exec(q, QStringLiteral("DELETE FROM GLB_CID"));
    exec(q, QStringLiteral("DELETE FROM EST_PROD_PRECO_DESC_CLAS_CLIENTE"));
    // Card rows go before their customers' rows.
    exec(q, QStringLiteral("DELETE FROM RC_CLI_FIDELI_CARTAO WHERE CD_CLI >= %1").arg(PrimeiroSemCartao));
    exec(q, QStringLiteral("DELETE FROM RC_CLI WHERE CD_CLI >= %1").arg(PrimeiroSemCartao));
    // None of the city names contains a quote, so they are inlined without escaping.
    for (const Cidade& c : Cidades)
        exec(q, QStringLiteral("INSERT INTO GLB_CID (CD_CID, DS_CID, UF) VALUES (%1, '%2', '%3')")
                    .arg(c.codigo)
                    .arg(QString::fromUtf8(c.nome), QString::fromUtf8(c.uf)));
    exec(q, QStringLiteral("INSERT INTO EST_PROD_PRECO_DESC_CLAS_CLIENTE (CD_PRECO_CLAS_CLIENTE, DS_PRECO_CLAS_CLIENTE) VALUES (1, 'A')"));
    exec(q, QStringLiteral("INSERT INTO EST_PROD_PRECO_DESC_CLAS_CLIENTE (CD_PRECO_CLAS_CLIENTE, DS_PRECO_CLAS_CLIENTE) VALUES (3, 'C')"));
    exec(q, QStringLiteral("INSERT INTO EST_PROD_PRECO_DESC_CLAS_CLIENTE (CD_PRECO_CLAS_CLIENTE, DS_PRECO_CLAS_CLIENTE) VALUES (6, 'VIP')"));
    QSqlQuery cli(db);
    // Every added customer gets city 8327, one of the cities inserted just above.
    cli.prepare(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, END_CLI, CD_CID) VALUES (1, ?, ?, ?, 'RUA GUARDADA', 8327)"));
    QSqlQuery car(db);
    car.prepare(QStringLiteral("INSERT INTO RC_CLI_FIDELI_CARTAO (CD_EMP, CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO) VALUES (1, ?, ?, ?)"));
    // Binds code, name and CPF positionally; each exec consumes the bound values.
    const auto cliente = [&](qint64 codigo, const QString& cpf) {
        cli.addBindValue(codigo);
        cli.addBindValue(QStringLiteral("CLIENTE %1").arg(codigo));
        cli.addBindValue(cpf);
        if (!cli.exec())
            falhar(cli.lastError().text());
    };
    // The first adocoes customers form the adoption pool, and the last Grupo are the ones case 14
    // names. For example, adocoes 5602 gives codes 5000000 to 5006601.
    for (qint64 k = 0; k < adocoes + Grupo; ++k)
        cliente(PrimeiroSemCartao + k, CpfValido(BaseCpfSemCartao + k));
    for (qint64 k = 0; k < Grupo; ++k) {
        cliente(PrimeiroComCartao + k, CpfValido(BaseCpfComCartao + k));
        car.addBindValue(PrimeiroComCartao + k);
        // For example, k = 5 gives "6392739000000005000", 19 characters like the ordinary cards.
        car.addBindValue(QStringLiteral("6392739%1000").arg(k, 9, 10, QLatin1Char('0')));
        car.addBindValue(9000000000LL + k);
        if (!car.exec())
            falhar(car.lastError().text());
        // Two consecutive codes share one CPF, which case 16 and case 17 refer to.
        cliente(PrimeiroDuplo + 2 * k, CpfValido(BaseCpfDuplo + k));
        cliente(PrimeiroDuplo + 2 * k + 1, CpfValido(BaseCpfDuplo + k));
    }
    exec(q, QStringLiteral("COMMIT"));
    // Runs after COMMIT so the statistics see the new rows.
    exec(q, QStringLiteral("ANALYZE"));
}

// A mixed file of n lines has at most n / 20 + 1 lines with i % 20 == 13. The counter runs across
// files, so the sizes are summed: {10000, 100000} gives 100 + 501 + 5001 = 5602.
qint64 AdocoesFidelidade(const QList<qint64>& tamanhos)
{
    qint64 adocoes = 100;
    for (const qint64 n : tamanhos)
        adocoes += n / 20 + 1;
    return adocoes;
}

// Used in file names and the report. A value outside the enum gives an empty string.
QString NomeArquivoFidelidade(ArquivoFidelidade tipo)
{
    switch (tipo) {
    case ArquivoFidelidade::Existentes: return QStringLiteral("existentes");
    case ArquivoFidelidade::Novos: return QStringLiteral("novos");
    case ArquivoFidelidade::Misto: return QStringLiteral("misto");
    }
    return {};
}

// The generator holds all the counters, so every file from one GeradorFidelidade continues the
// same sequences.
GeradorFidelidade::GeradorFidelidade(qint64 clientes, qint64 adocoes) : m_gerador(std::make_unique<Gerador>(clientes, adocoes)) {}
GeradorFidelidade::~GeradorFidelidade() = default;

void GeradorFidelidade::gerar(const QString& arquivo, qint64 linhas, ArquivoFidelidade tipo, bool parcial)
{
    m_gerador->gerar(arquivo, linhas, tipo, parcial);
    // After a 1000-line file, line i of the next file picks the customer that line i + 1000 would
    // have picked.
    m_gerador->deslocar(linhas);
}
