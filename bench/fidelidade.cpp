#include "bench/fidelidade.h"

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
QString cartaoDoCliente(qint64 c)
{
    return QStringLiteral("639273") + QStringLiteral("%1").arg(c, 10, 10, QLatin1Char('0')) + QStringLiteral("000");
}

// Customers the occurrences of the mixed file need, above every ordinary
// code: some without a card (adopted through their CPF, or named by a line
// whose card is another's), some with a valid CPF and a card, and pairs
// that share a CPF.
constexpr qint64 PrimeiroSemCartao = 5000000;
constexpr qint64 PrimeiroComCartao = 6000000;
constexpr qint64 PrimeiroDuplo = 7000000;
constexpr qint64 Grupo = 1000;
constexpr qint64 BaseCpfSemCartao = 900000000;
constexpr qint64 BaseCpfComCartao = 910000000;
constexpr qint64 BaseCpfDuplo = 920000000;

[[noreturn]] void falhar(const QString& texto)
{
    QTextStream(stderr) << "kivo-bench: " << texto << Qt::endl;
    std::exit(1);
}

// A valid CPF whose first nine digits are `base`.
QString cpfValido(qint64 base)
{
    QString d = QStringLiteral("%1").arg(base % 1000000000, 9, 10, QLatin1Char('0'));
    for (int n = 9; n <= 10; ++n) {
        int soma = 0;
        for (int i = 0; i < n; ++i)
            soma += (d[i].unicode() - u'0') * (n + 1 - i);
        d += QChar(u'0' + (soma * 10) % 11 % 10);
    }
    return d;
}

const char* const Nomes[] = {"José", "João", "Ana", "Márcia", "Conceição", "Luís", "Sérgio", "Inês", "Antônio", "Beatriz"};
const char* const Sobrenomes[] = {"da Silva", "D'Ávila", "Gonçalves", "Sant'Anna", "Araújo",
                                  "O'Neil",   "Fonseca", "Brandão",   "Simões",    "Müller"};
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
const char* const Classes[] = {"A", "b", "VIP", "C", "", "outra"};
const char* const Bairros[] = {"Centro", "Trindade", "Kobrasol", "Estreito", "Sant'Ana"};

enum class TipoArquivo { Existentes, Novos, Misto };
QString nomeTipo(TipoArquivo t)
{
    switch (t) {
    case TipoArquivo::Existentes: return QStringLiteral("existentes");
    case TipoArquivo::Novos: return QStringLiteral("novos");
    case TipoArquivo::Misto: return QStringLiteral("misto");
    }
    return {};
}

// Lines of every kind; counters run across files so no two files of a run
// create the same customer or card.
class Gerador {
public:
    Gerador(qint64 clientes, qint64 adocoes) : m_clientes(clientes), m_adocoes(adocoes) {}

    void gerar(const QString& arquivo, qint64 linhas, TipoArquivo tipo)
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            falhar(f.errorString());
        QByteArray buf;
        for (qint64 i = 1; i <= linhas; ++i) {
            buf += CodificarCp1252(linha(i, tipo));
            buf += "\r\n";
            if (buf.size() > (1 << 20)) {
                f.write(buf);
                buf.clear();
            }
        }
        f.write(buf);
    }

private:
    QString existente(qint64 i) const
    {
        return cartaoDoCliente(PrimeiroClienteComum + (i * 104729 + m_deslocamento) % m_clientes);
    }
    QString cartaoNovo() { return QStringLiteral("0627814%1").arg((5000000000LL + m_seqCartao++) * 10, 12, 10, QLatin1Char('0')); }

    QString linha(qint64 i, TipoArquivo tipo)
    {
        if (tipo == TipoArquivo::Existentes)
            return campos(i, existente(i), i % 2 ? cpfValido(m_seqCpf++) : QString());
        if (tipo == TipoArquivo::Novos)
            return campos(i, cartaoNovo(), cpfValido(m_seqCpf++));
        switch (i % 20) {
        case 8: case 9: case 10: case 11:
            return campos(i, cartaoNovo(), cpfValido(m_seqCpf++));
        case 12: // city not found
            return campos(i, cartaoNovo(), cpfValido(m_seqCpf++), true);
        case 13: // adopted through the CPF, gets a card
            return campos(i, cartaoNovo(), cpfValido(BaseCpfSemCartao + (m_adotados++ % m_adocoes)));
        case 14: // card of one, CPF of another without a card
            return campos(i, existente(i), cpfValido(BaseCpfSemCartao + m_adocoes + i % Grupo));
        case 15: // CPF of another who has a card
            return campos(i, existente(i), cpfValido(BaseCpfComCartao + i % Grupo));
        case 16: // card found, CPF of two
            return campos(i, existente(i), cpfValido(BaseCpfDuplo + i % Grupo));
        case 17: // card not found, CPF of two
            return campos(i, cartaoNovo(), cpfValido(BaseCpfDuplo + i % Grupo));
        case 18: // not a customer line
            return QStringLiteral("ABC#") + campos(i, QString(), QString()).mid(1);
        case 19:
            return QStringLiteral("   ");
        default:
            return campos(i, existente(i), i % 2 ? cpfValido(m_seqCpf++) : QString());
        }
    }

    QString campos(qint64 i, const QString& cartao, const QString& cpf, bool cidadeRuim = false) const
    {
        const Cidade& c = Cidades[i % std::size(Cidades)];
        const QString nome = QString::fromUtf8(Nomes[i % 10]) + u' ' + QString::fromUtf8(Sobrenomes[(i / 10) % 10]) + u' '
            + QString::fromUtf8(Sobrenomes[(i / 7) % 10]);
        // Half of the CPFs come formatted, as the partners' systems write them.
        const QString cpfCampo = cpf.size() == 11 && i % 4 == 1
            ? cpf.left(3) + u'.' + cpf.mid(3, 3) + u'.' + cpf.mid(6, 3) + u'-' + cpf.right(2)
            : cpf;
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
        return l.join(u'#');
    }

public:
    // Existing customers of a later file start elsewhere.
    void deslocar(qint64 d) { m_deslocamento += d; }

private:
    qint64 m_clientes;
    qint64 m_adocoes;
    qint64 m_deslocamento = 0;
    qint64 m_seqCpf = 100000000;
    qint64 m_seqCartao = 0;
    qint64 m_adotados = 0;
};

void exec(QSqlQuery& q, const QString& sql)
{
    if (!q.exec(sql))
        falhar(QStringLiteral("%1\n%2").arg(sql.left(300), q.lastError().text()));
}

void prepararDados(qint64 adocoes)
{
    QSqlDatabase db = Global().Conexao.banco();
    QSqlQuery q(db);
    // As SQL text, like the base itself: the driver's own transaction
    // switch leaves ODBC's autocommit off on PostgreSQL.
    exec(q, QStringLiteral("BEGIN"));
    exec(q, QStringLiteral("DELETE FROM GLB_CID"));
    exec(q, QStringLiteral("DELETE FROM EST_PROD_PRECO_DESC_CLAS_CLIENTE"));
    exec(q, QStringLiteral("DELETE FROM RC_CLI_FIDELI_CARTAO WHERE CD_CLI >= %1").arg(PrimeiroSemCartao));
    exec(q, QStringLiteral("DELETE FROM RC_CLI WHERE CD_CLI >= %1").arg(PrimeiroSemCartao));
    for (const Cidade& c : Cidades)
        exec(q, QStringLiteral("INSERT INTO GLB_CID (CD_CID, DS_CID, UF) VALUES (%1, '%2', '%3')")
                    .arg(c.codigo)
                    .arg(QString::fromUtf8(c.nome), QString::fromUtf8(c.uf)));
    exec(q, QStringLiteral("INSERT INTO EST_PROD_PRECO_DESC_CLAS_CLIENTE (CD_PRECO_CLAS_CLIENTE, DS_PRECO_CLAS_CLIENTE) VALUES (1, 'A')"));
    exec(q, QStringLiteral("INSERT INTO EST_PROD_PRECO_DESC_CLAS_CLIENTE (CD_PRECO_CLAS_CLIENTE, DS_PRECO_CLAS_CLIENTE) VALUES (3, 'C')"));
    exec(q, QStringLiteral("INSERT INTO EST_PROD_PRECO_DESC_CLAS_CLIENTE (CD_PRECO_CLAS_CLIENTE, DS_PRECO_CLAS_CLIENTE) VALUES (6, 'VIP')"));
    QSqlQuery cli(db);
    cli.prepare(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, END_CLI, CD_CID) VALUES (1, ?, ?, ?, 'RUA GUARDADA', 8327)"));
    QSqlQuery car(db);
    car.prepare(QStringLiteral("INSERT INTO RC_CLI_FIDELI_CARTAO (CD_EMP, CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO) VALUES (1, ?, ?, ?)"));
    const auto cliente = [&](qint64 codigo, const QString& cpf) {
        cli.addBindValue(codigo);
        cli.addBindValue(QStringLiteral("CLIENTE %1").arg(codigo));
        cli.addBindValue(cpf);
        if (!cli.exec())
            falhar(cli.lastError().text());
    };
    for (qint64 k = 0; k < adocoes + Grupo; ++k)
        cliente(PrimeiroSemCartao + k, cpfValido(BaseCpfSemCartao + k));
    for (qint64 k = 0; k < Grupo; ++k) {
        cliente(PrimeiroComCartao + k, cpfValido(BaseCpfComCartao + k));
        car.addBindValue(PrimeiroComCartao + k);
        car.addBindValue(QStringLiteral("6392739%1000").arg(k, 9, 10, QLatin1Char('0')));
        car.addBindValue(9000000000LL + k);
        if (!car.exec())
            falhar(car.lastError().text());
        cliente(PrimeiroDuplo + 2 * k, cpfValido(BaseCpfDuplo + k));
        cliente(PrimeiroDuplo + 2 * k + 1, cpfValido(BaseCpfDuplo + k));
    }
    exec(q, QStringLiteral("COMMIT"));
    exec(q, QStringLiteral("ANALYZE"));
}

// Hands every statement of the job to a second connection to the same
// database and counts them.
class ContadorSql : public ExecutorSql {
public:
    explicit ContadorSql(QSqlDatabase db) : m_db(std::move(db)) {}
    bool executar(const QString& sql, Registros* saida) override
    {
        ++comandos;
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.exec(sql)) {
            Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("kivo-bench"), q.lastError().text());
            return false;
        }
        if (saida) {
            QStringList campos;
            const QSqlRecord r = q.record();
            for (int i = 0; i < r.count(); ++i)
                campos << r.fieldName(i);
            QList<QVariantList> linhas;
            while (q.next()) {
                QVariantList l;
                for (int i = 0; i < r.count(); ++i)
                    l << q.value(i);
                linhas << l;
            }
            saida->definir(campos, linhas);
        }
        return true;
    }
    qint64 comandos = 0;

private:
    QSqlDatabase m_db;
};

class PainelMudo : public PainelImportacao {
public:
    void definirInfo(const QString&) override {}
    void definirLinha(const QString&) override {}
    void definirProgressoMaximo(qint64) override {}
    void definirProgressoValor(qint64 v) override { m_valor = v; }
    qint64 progressoValor() const override { return m_valor; }

private:
    qint64 m_valor = 0;
};

// Statements per non-blank line of a file of this kind, counted on a run of
// a sample in this process; and one round trip (SELECT 1) in milliseconds.
struct Amostra {
    double comandosPorLinha = 0;
};

double idaEVolta(QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1"));
    constexpr int Vezes = 2000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Vezes; ++i) {
        if (!q.exec() || !q.next())
            falhar(q.lastError().text());
    }
    return t.nsecsElapsed() / 1e6 / Vezes;
}

// Lines per second that one commit per line allows by itself: a customer's
// one-column update committed on its own, as each line commits its own.
double commitPorLinha(QSqlDatabase& db, qint64 clientes)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE RC_CLI SET STS_CLI = 0 WHERE CD_EMP = 1 AND CD_CLI = ?"));
    QSqlQuery inicio(db);
    QSqlQuery fim(db);
    constexpr int Vezes = 500;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Vezes; ++i) {
        exec(inicio, QStringLiteral("BEGIN"));
        q.addBindValue(PrimeiroClienteComum + (i * 7919) % clientes);
        if (!q.exec())
            falhar(q.lastError().text());
        exec(fim, QStringLiteral("COMMIT"));
    }
    return Vezes / (t.nsecsElapsed() / 1e9);
}

} // namespace

void MedirCargaFidelidade(const QString& produto, const QString& pasta, qint64 clientes, const QList<qint64>& tamanhos,
                          const QString& lote, const ExecutarLote& executar, QTextStream& out)
{
    qint64 adocoes = 100;
    for (const qint64 n : tamanhos)
        adocoes += n / 20 + 1;
    prepararDados(adocoes);
    Gerador gerador(clientes, adocoes);

    QSqlDatabase contagem = QSqlDatabase::cloneDatabase(Global().Conexao.banco(), QStringLiteral("kivo_bench_contagem"));
    if (!contagem.open())
        falhar(contagem.lastError().text());
    const double ms = idaEVolta(contagem);
    const double piso = commitPorLinha(contagem, clientes);
    out << QStringLiteral("%1: uma ida e volta %2 ms; um commit por linha sozinho permite %3 linhas/s")
               .arg(produto).arg(ms, 0, 'f', 3).arg(piso, 0, 'f', 0)
        << Qt::endl;

    // Statements per line of each kind, counted on 1,000 lines of it.
    const TipoArquivo tipos[] = {TipoArquivo::Existentes, TipoArquivo::Novos, TipoArquivo::Misto};
    double comandos[3] = {};
    {
        ContadorSql contador(contagem);
        Global().CodigoUsuario = 7;
        Global().CodigoEmpresa = 1;
        Global().Conexao.simular(&contador, Global().Conexao.produto());
        for (int k = 0; k < 3; ++k) {
            const QString arquivo = pasta + QStringLiteral("/fidelidade-amostra-%1.txt").arg(nomeTipo(tipos[k]));
            constexpr qint64 Linhas = 1000;
            gerador.gerar(arquivo, Linhas, tipos[k]);
            gerador.deslocar(Linhas);
            OpcoesImportacao opcoes;
            opcoes.arquivos = QStringList{arquivo};
            EstadoExecucao estado;
            PainelMudo painel;
            const qint64 antes = contador.comandos;
            std::unique_ptr<TrabalhoImportacao> trabalho = CriarTrabalho(TipoImportacao::Fidelidade);
            trabalho->executar(opcoes, estado, painel);
            // Blank and skipped lines send nothing; the mixed file's rate is
            // per line read, like its lines/s.
            comandos[k] = double(contador.comandos - antes) / Linhas;
        }
        Global().Conexao.simular(nullptr);
    }

    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
               .arg(QStringLiteral("produto"), -11).arg(QStringLiteral("fidelidade"), -11).arg(QStringLiteral("linhas"), 8)
               .arg(QStringLiteral("linhas/s"), 9).arg(QStringLiteral("linhas/s CPU"), 13).arg(QStringLiteral("pico MiB"), 9)
               .arg(QStringLiteral("cmd/linha"), 10)
               .arg(QStringLiteral("ida-volta ms"), 13).arg(QStringLiteral("cmd x ida-volta linhas/s"), 25)
        << Qt::endl;
    for (const qint64 n : tamanhos) {
        for (int k = 0; k < 3; ++k) {
            const QString arquivo = pasta + QStringLiteral("/fidelidade-%1-%2.txt").arg(nomeTipo(tipos[k])).arg(n);
            gerador.gerar(arquivo, n, tipos[k]);
            gerador.deslocar(n);
            qputenv("KIVO_SENHA", "1234");
            // --repetir: a base reused with --sem-preparar has these very
            // files in its journal already.
            const MedidaLote m = executar({lote, QStringLiteral("--usuario"), QStringLiteral("7"), QStringLiteral("--tipo"),
                                           QStringLiteral("fidelidade"), QStringLiteral("--repetir"), arquivo});
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9%10")
                       .arg(produto, -11).arg(nomeTipo(tipos[k]), -11).arg(n, 8)
                       .arg(n / m.segundos, 9, 'f', 0).arg(n / m.cpuSegundos, 13, 'f', 0).arg(m.picoKb / 1024.0, 9, 'f', 1)
                       .arg(comandos[k], 10, 'f', 2)
                       .arg(ms, 13, 'f', 3).arg(1000.0 / (comandos[k] * ms), 25, 'f', 0)
                       .arg(m.status > 1 || m.status < 0 ? QStringLiteral("  (saída %1)").arg(m.status) : QString())
                << Qt::endl;
        }
    }
}
