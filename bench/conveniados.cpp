/*
 * Builds the data for a benchmark of the member import: PrepararConveniados rewrites the agreement
 * tables in one transaction with two agreements, their members, past sales and CPFs, and
 * GerarConveniados writes a file of '#'-separated lines in one of three shapes. Both sides derive
 * every code, registration, name and CPF from the same constants and range helpers, so a line
 * names exactly the customer the database holds. The groups are sized from membros and
 * maiorArquivo, so both calls need the same values.
 */
#include "bench/conveniados.h"

#include "bench/medicao.h"

#include "db/cp1252.h"
#include "db/estado.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// The benchmark's customers start at code 100; codes below are reserved.
constexpr qint64 PrimeiroMembro = 100;
constexpr int Convenio = 901;      // the agreement the files load
constexpr int EmpresaConvenio = 60;
constexpr int OutroConvenio = 902; // where the mixed file's dismissed and active customers belong
constexpr int EmpresaOutro = 61;
constexpr qint64 PrimeiraMatricula = 200000; // member k holds 00200000 + k
// The registrations of new members and of the other agreement, and the CPF bases of new members
// and of the other agreement's groups, are set far apart so that no two groups share a value.
constexpr qint64 MatriculaNovos = 50000000;
constexpr qint64 MatriculaOutros = 70000000;
constexpr qint64 Grupo = 1000;
constexpr qint64 BaseCpfNovos = 300000000;
constexpr qint64 BaseCpfGrupos = 700000000;

const char* const Nomes[] = {"José", "Maria", "João", "Ana", "Márcia", "Conceição", "Luís", "Sérgio", "Inês", "Antônio"};
const char* const Sobrenomes[] = {"da Silva", "D'Ávila", "Gonçalves", "Sant'Anna", "Araújo",
                                  "O'Neil",   "Fonseca", "Brandão",   "Simões",    "Müller"};
const char* const Planos[] = {"1", "2 - ESPECIAL", "1", "3"};

// Members dismissed from the agreement itself: the last ones.
qint64 demitidosDoConvenio(qint64 membros) { return qMax<qint64>(1, qMin<qint64>(Grupo, membros / 10)); }
// Dismissed from the other agreement with no recent sale: one per mixed
// line that moves one, so none moves twice.
qint64 mudancas(qint64 maiorArquivo) { return maiorArquivo / 20 + 1; }
// First codes of the other agreement's customers: dismissed with a recent
// sale, dismissed without one (they move), active there.
qint64 inicioComVenda(qint64 membros) { return PrimeiroMembro + membros; }
// The other agreement's groups follow the members end to end: with 1000 members and a 2000-line
// mixed file, customers 1100 to 2099 are dismissed with a recent sale, 2100 to 2200 move (mudancas
// gives 101), and 2201 to 3200 are active.
qint64 inicioMudancas(qint64 membros) { return inicioComVenda(membros) + Grupo; }
qint64 inicioAtivos(qint64 membros, qint64 maiorArquivo) { return inicioMudancas(membros) + mudancas(maiorArquivo); }

// A valid CNPJ whose first twelve digits are `base`.
QString cnpjValido(const QString& base)
{
    // Appends the two check digits in turn: each weighs the digits so far from right to left by 2
    // up to 9, then 2 again (5,4,3,2,9,...,2 for the first), and a remainder r below 2 gives 0,
    // otherwise 11 - r. The base must be twelve decimal digits.
    QString d = base;
    for (int n = 12; n <= 13; ++n) {
        int soma = 0;
        for (int i = 0; i < n; ++i)
            soma += (d[i].unicode() - u'0') * ((n - 1 - i) % 8 + 2);
        const int r = soma % 11;
        d += QChar(u'0' + (r < 2 ? 0 : 11 - r));
    }
    return d;
}
QString cnpjFormatado(const QString& c)
{
    // Lays fourteen digits out as NN.NNN.NNN/NNNN-NN; cpfFormatado below does the same for eleven
    // digits as NNN.NNN.NNN-NN.
    return c.left(2) + u'.' + c.mid(2, 3) + u'.' + c.mid(5, 3) + u'/' + c.mid(8, 4) + u'-' + c.right(2);
}
// Built once at start-up; the third company belongs to no agreement and is used only by the mixed
// file's case 12.
const QString CnpjConvenio = cnpjValido(QStringLiteral("456789120001"));
const QString CnpjOutro = cnpjValido(QStringLiteral("987654320001"));
const QString CnpjSemConvenio = cnpjValido(QStringLiteral("135792460001"));

QString cpfFormatado(const QString& c) { return c.left(3) + u'.' + c.mid(3, 3) + u'.' + c.mid(6, 3) + u'-' + c.right(2); }

// The member's name as the database holds it; the SQL below writes the
// same from the customer code.
QString nomeMembro(qint64 cliente)
{
    // Digits of the code pick the words: customer 1234 gives Nomes[4], Sobrenomes[3],
    // Sobrenomes[2], that is Márcia Sant'Anna Gonçalves.
    return QString::fromUtf8(Nomes[cliente % 10]) + u' ' + QString::fromUtf8(Sobrenomes[(cliente / 10) % 10]) + u' '
        + QString::fromUtf8(Sobrenomes[(cliente / 100) % 10]);
}
QString casoSql(const QString& expressao, const char* const* textos)
{
    // Each of the ten entries becomes a WHEN branch with its single quotes doubled, so D'Ávila is
    // written 'D''Ávila'; the array passed must hold ten entries.
    QString s = QStringLiteral("CASE ") + expressao;
    for (int i = 0; i < 10; ++i)
        s += QStringLiteral(" WHEN %1 THEN '%2'").arg(i).arg(QString::fromUtf8(textos[i]).replace(u'\'', QStringLiteral("''")));
    return s + QStringLiteral(" END");
}
QString nomeMembroSql()
{
    // Integer division and % on CD_CLI repeat nomeMembro, so the names the UPDATE writes match the
    // ones the generator prints.
    return casoSql(QStringLiteral("CD_CLI % 10"), Nomes) + QStringLiteral(" || ' ' || ") + casoSql(QStringLiteral("(CD_CLI / 10) % 10"), Sobrenomes)
        + QStringLiteral(" || ' ' || ") + casoSql(QStringLiteral("(CD_CLI / 100) % 10"), Sobrenomes);
}
QString nomeNovo(qint64 i)
{
    // Uses different digits of i than nomeMembro, and every eleventh i gains Filho.
    QString n = QString::fromUtf8(Nomes[(i / 3) % 10]) + u' ' + QString::fromUtf8(Sobrenomes[i % 10]) + u' '
        + QString::fromUtf8(Sobrenomes[(i / 7) % 10]);
    if (i % 11 == 0)
        n += QStringLiteral(" Filho");
    return n;
}
QString matricula(qint64 membro) { return QStringLiteral("%1").arg(PrimeiraMatricula + membro, 8, 10, QLatin1Char('0')); }

void exec(QSqlQuery& q, const QString& sql)
{
    // A failing statement goes to FalharBench with its first 300 characters and the driver's
    // error.
    if (!q.exec(sql))
        FalharBench(QStringLiteral("%1\n%2").arg(sql.left(300), q.lastError().text()));
}

QString serie(bool pg, qint64 de, qint64 ate)
{
    // Rows g from de to ate inclusive: generate_series on PostgreSQL, otherwise a recursive CTE
    // counting up by one.
    if (pg)
        return QStringLiteral("generate_series(%1::bigint, %2) AS s(g)").arg(de).arg(ate);
    return QStringLiteral("(WITH RECURSIVE s(g) AS (SELECT %1 UNION ALL SELECT g + 1 FROM s WHERE g < %2) SELECT g FROM s)").arg(de).arg(ate);
}

class Gerador {
public:
    Gerador(ArquivoConveniados tipo, qint64 membros, qint64 maiorArquivo) : m_tipo(tipo), m_membros(membros), m_maior(maiorArquivo) {}

    // i runs from 1 to total. In the mixed file i % 20 picks the case, so each block of twenty
    // lines holds six existing members (0 to 5), four new ones and one of each special case; j = i
    // / 20 numbers the block, so the same case in different blocks names different customers. The
    // i == total test makes the last line an existing member.
    QString linha(qint64 i, qint64 total)
    {
        if (m_tipo == ArquivoConveniados::Novos)
            return novo(i);
        if (m_tipo == ArquivoConveniados::Existentes || i == total)
            return existente(i);
        const qint64 j = i / 20;
        switch (i % 20) {
        case 6: case 7: case 8: case 9:
            return novo(i);
        case 10: // fewer than seven fields
            return cnpj(i) + u'#' + nomeNovo(i) + u'#' + QString::number(MatriculaNovos + i);
        case 11:
            return QString();
        case 12: // a company without agreement
            return campos(cnpjFormatado(CnpjSemConvenio), nomeNovo(i), QString::number(MatriculaNovos + i), QString(), QStringLiteral("300,00"),
                          CpfValido(BaseCpfNovos + 900000 + i), QStringLiteral("1"));
        case 13: // no CNPJ at all
            return campos(QStringLiteral("NAO INFORMADO"), nomeNovo(i), QString::number(MatriculaNovos + i), QString(),
                          QStringLiteral("300,00"), QString(), QStringLiteral("1"));
        case 14: // a limit that is not a number
            return campos(cnpj(i), nomeNovo(i), QString::number(MatriculaNovos + i), QString(), QStringLiteral("R$ 300"),
                          CpfValido(BaseCpfNovos + 900000 + i), QStringLiteral("1"));
        case 15: { // a member's registration under another name
            // Reuses a member's registration, found as in existente, under a name no member has.
            const qint64 k = (i * 7919) % m_membros;
            return campos(cnpj(i), QStringLiteral("Fulano D'Tal"), matricula(k), QString(), QStringLiteral("300,00"), QString(),
                          QStringLiteral("1"));
        }
        case 16: // dismissed from the other agreement, bought 10 days ago
            return outro(i, inicioComVenda(m_membros) + j % Grupo);
        case 17: // dismissed from the other agreement long ago: moves here
            return outro(i, inicioMudancas(m_membros) + j % mudancas(m_maior));
        case 18: { // dismissed from this very agreement
            const qint64 d = demitidosDoConvenio(m_membros);
            // Picks among the last d members, the ones PrepararConveniados flags as dismissed:
            // with 1000 members d is 100, and block j = 3 gives member 903, customer 1003.
            const qint64 k = m_membros - d + j % d;
            return campos(cnpj(i), nomeMembro(PrimeiroMembro + k), matricula(k), QString(), QStringLiteral("450,00"), QString(),
                          QStringLiteral("1"));
        }
        case 19: // active in the other agreement
            return outro(i, inicioAtivos(m_membros, m_maior) + j % Grupo);
        default:
            return existente(i);
        }
    }

private:
    // Most files write the CNPJ with its punctuation, some as digits.
    QString cnpj(qint64 i) const { return i % 3 ? cnpjFormatado(CnpjConvenio) : CnpjConvenio; }

    QString campos(const QString& cnpj, const QString& nome, const QString& mat, const QString& cartao, const QString& limite,
                   const QString& cpf, const QString& plano) const
    {
        return QStringList{cnpj, nome, mat, cartao, limite, cpf, plano}.join(u'#');
    }

    QString existente(qint64 i) const
    {
        const qint64 k = (i * 7919) % m_membros;
        const qint64 cliente = PrimeiroMembro + k;
        // Some companies write the registration without its leading zeros.
        const QString mat = i % 3 == 0 ? QString::number(PrimeiraMatricula + k) : matricula(k);
        // Half with the CPF the customer already has (the base gives
        // customer c the CPF c - 99 in eleven digits), half without one.
        const QString cpf = i % 2 ? cpfFormatado(QStringLiteral("%1").arg(cliente - PrimeiroMembro + 1, 11, 10, QLatin1Char('0'))) : QString();
        return campos(cnpj(i), nomeMembro(cliente), mat, QString(), i % 4 ? QStringLiteral("450,00") : QStringLiteral("980,5"), cpf,
                      QString::fromLatin1(Planos[i % 4]));
    }

    QString novo(qint64 i)
    {
        // m_seqNovo counts only the new lines written, so CPFs, registrations and card numbers
        // stay consecutive and unique while new lines are scattered through the mixed file; this
        // is why novo is not const.
        const qint64 seq = m_seqNovo++;
        QString cpf = CpfValido(BaseCpfNovos + seq);
        if (i % 10 == 3) // a wrong check digit, still unique
            cpf = cpf.left(10) + QChar(u'0' + (cpf[10].unicode() - u'0' + 1) % 10);
        if (i % 4 == 1)
            cpf = cpfFormatado(cpf);
        // Some companies send the member's card from an earlier partner.
        const QString cartao = i % 3 == 0 ? QStringLiteral("0627814%1").arg(4000000000LL + seq, 12, 10, QLatin1Char('0')) : QString();
        return campos(cnpj(i), nomeNovo(i), QString::number(MatriculaNovos + seq), cartao,
                      i % 5 ? QStringLiteral("350,00") : QStringLiteral("1200"), cpf, QString::fromLatin1(Planos[i % 4]));
    }

    // Someone of the other agreement, found through the CPF.
    QString outro(qint64 i, qint64 cliente) const
    {
        // Registration and CPF follow the formulas PrepararConveniados uses for the other
        // agreement, MatriculaOutros plus the code and BaseCpfGrupos plus the offset from its
        // first customer, so the customer can be found by CPF.
        return campos(cnpj(i), nomeNovo(i), QString::number(MatriculaOutros + cliente), QString(), QStringLiteral("300,00"),
                      cpfFormatado(CpfValido(BaseCpfGrupos + cliente - inicioComVenda(m_membros))), QStringLiteral("1"));
    }

    ArquivoConveniados m_tipo;
    qint64 m_membros;
    qint64 m_maior;
    qint64 m_seqNovo = 0;
};

} // namespace

QString NomeArquivoConveniados(ArquivoConveniados tipo)
{
    switch (tipo) {
    case ArquivoConveniados::Novos: return QStringLiteral("novos");
    case ArquivoConveniados::Existentes: return QStringLiteral("existentes");
    case ArquivoConveniados::Misto: return QStringLiteral("misto");
    }
    return {};
}

void PrepararConveniados(const QString& produto, qint64 clientes, qint64 membros, qint64 maiorArquivo)
{
    // The last customer the data needs: with 1000 members and a 2000-line mixed file it is 3200,
    // so the base must hold at least 3101 customers from code 100.
    const qint64 ultimo = inicioAtivos(membros, maiorArquivo) + Grupo - 1;
    if (membros < 1 || ultimo > PrimeiroMembro + clientes - 1)
        FalharBench(QStringLiteral("conveniados: %1 membros e um arquivo misto de %2 linhas pedem %3 clientes; a base tem %4")
                        .arg(membros).arg(maiorArquivo).arg(ultimo - PrimeiroMembro + 1).arg(clientes));
    // The product chooses the SQL dialect for sequences, zero padding and dates.
    const bool pg = produto == u"POSTGRESQL";
    QSqlQuery q(Global().Conexao.banco());
    // Everything up to COMMIT is one transaction; these DELETEs empty the tables entirely, not
    // only the benchmark's agreements, so each run starts from the same state.
    exec(q, QStringLiteral("BEGIN"));
    exec(q, QStringLiteral("DELETE FROM RC_CLI_CONV_RC_CLI"));
    exec(q, QStringLiteral("DELETE FROM RC_CLI_CONV_VINC_RC_CLI"));
    exec(q, QStringLiteral("DELETE FROM RC_CLI_CONV"));
    exec(q, QStringLiteral("DELETE FROM RC_VD_CONV"));
    const struct {
        int convenio;
        int empresa;
        const char* nome;
        QString cnpj;
        int cartoes;
    } convenios[] = {{Convenio, EmpresaConvenio, "PREFEITURA DE SÃO JOSÉ", CnpjConvenio, 1},
                     {OutroConvenio, EmpresaOutro, "HOSPITAL SANT''ANA", CnpjOutro, 0}};
    // Each company is deleted and inserted again so a rerun does not collide; its name goes into
    // the SQL unescaped, hence the quote already doubled in SANT''ANA. cartoes sets
    // FLAG_PRODUZIR_CARTAO, on only for agreement 901.
    for (const auto& c : convenios) {
        exec(q, QStringLiteral("DELETE FROM RC_CLI WHERE CD_EMP = 1 AND CD_CLI = %1").arg(c.empresa));
        exec(q, QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, CD_CID, CD_PRECO_CLAS_CLIENTE, CD_REGI) "
                               "VALUES (1, %1, '%2', '%3', 8327, 3, 4)")
                    .arg(c.empresa)
                    .arg(QString::fromUtf8(c.nome), c.cnpj));
        exec(q, QStringLiteral("INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI, DS_CONV, FLAG_PRODUZIR_CARTAO) VALUES (1, %1, %2, 'CONVÊNIO %1', %3)")
                    .arg(c.convenio)
                    .arg(c.empresa)
                    .arg(c.cartoes));
        exec(q, QStringLiteral("INSERT INTO RC_CLI_CONV_VINC_RC_CLI (CD_EMP, CD_CONV, CD_CLI) VALUES (1, %1, %2)").arg(c.convenio).arg(c.empresa));
    }

    // The members, with the names the files give them; the last ones
    // dismissed from the agreement.
    const qint64 ultimoMembro = PrimeiroMembro + membros - 1;
    // demitidosDoConvenio gives 10% of the members, at least one and at most Grupo: with 1000
    // members, customers 1000 to 1099 get the dismissed flag.
    const qint64 primeiroDemitido = ultimoMembro - demitidosDoConvenio(membros) + 1;
    // Builds the eight-digit registration from g: with base PrimeiraMatricula and offset
    // PrimeiroMembro, customer 100 gets 00200000, the same as matricula(0) in the generator.
    const QString oito = pg ? QStringLiteral("lpad((%1 + g - %2)::text, 8, '0')") : QStringLiteral("substr('00000000' || (%1 + g - %2), -8, 8)");
    exec(q, QStringLiteral("UPDATE RC_CLI SET RZ_CLI = %1, STS_CRED = CASE WHEN CD_CLI >= %2 THEN 1 ELSE 0 END "
                           "WHERE CD_EMP = 1 AND CD_CLI BETWEEN %3 AND %4")
                .arg(nomeMembroSql())
                .arg(primeiroDemitido)
                .arg(PrimeiroMembro)
                .arg(ultimoMembro));
    exec(q, QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, VLR_DEB, VLR_CRED, MATRICULA, STS_CRED, STS_ATIVO, "
                           "FLAG_CONVENIADO_DEMISSAO, CD_USU_ALT, CD_PLANO_VENDA) SELECT 1, %1, g, (g % 7) * 10, 500, %2, "
                           "CASE WHEN g >= %3 THEN 1 ELSE 0 END, 0, 0, 7, 1 FROM %4")
                .arg(Convenio)
                .arg(oito.arg(PrimeiraMatricula).arg(PrimeiroMembro))
                .arg(primeiroDemitido)
                .arg(serie(pg, PrimeiroMembro, ultimoMembro)));

    // The other agreement: dismissed with a sale 10 days ago, dismissed
    // with the last sale 200 days ago, and active.
    const qint64 comVenda = inicioComVenda(membros);
    const qint64 ativos = inicioAtivos(membros, maiorArquivo);
    const qint64 fim = ativos + Grupo - 1;
    // Registrations here are MatriculaOutros plus the customer code, as in outro(); rows below
    // ativos get the dismissed flag.
    exec(q, QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, VLR_DEB, VLR_CRED, MATRICULA, STS_CRED, STS_ATIVO, "
                           "FLAG_CONVENIADO_DEMISSAO, CD_USU_ALT, CD_PLANO_VENDA) SELECT 1, %1, g, 0, 300, %2, "
                           "CASE WHEN g < %3 THEN 1 ELSE 0 END, 0, 0, 7, 1 FROM %4")
                .arg(OutroConvenio)
                .arg(oito.arg(MatriculaOutros).arg(0))
                .arg(ativos)
                .arg(serie(pg, comVenda, fim)));
    exec(q, QStringLiteral("UPDATE RC_CLI SET STS_CRED = 1 WHERE CD_EMP = 1 AND CD_CLI >= %1 AND CD_CLI < %2").arg(comVenda).arg(ativos));
    const auto dia = [pg](int dias) {
        return pg ? QStringLiteral("(CURRENT_DATE - %1)").arg(dias) : QStringLiteral("date('now','localtime','-%1 day')").arg(dias);
    };
    // One sale per dismissed customer, CD_VD equal to its code: the first Grupo of them dated 10
    // days ago, the rest, which the mixed file moves, 200 days ago.
    exec(q, QStringLiteral("INSERT INTO RC_VD_CONV (CD_EMP, CD_FILIAL, CD_VD, CD_CONV, CD_CLI, DT_VD, VLR_VD) "
                           "SELECT 1, 1, g, %1, g, CASE WHEN g < %2 THEN %3 ELSE %4 END, 87.5 FROM %5")
                .arg(OutroConvenio)
                .arg(comVenda + Grupo)
                .arg(dia(10), dia(200))
                .arg(serie(pg, comVenda, ativos - 1)));
    // Gives the other agreement's customers the CPFs outro() writes, offset from BaseCpfGrupos by
    // their distance from comVenda.
    QSqlQuery cpf(Global().Conexao.banco());
    cpf.prepare(QStringLiteral("UPDATE RC_CLI SET CGC_CPF = ? WHERE CD_EMP = 1 AND CD_CLI = ?"));
    for (qint64 c = comVenda; c <= fim; ++c) {
        cpf.addBindValue(CpfValido(BaseCpfGrupos + c - comVenda));
        cpf.addBindValue(c);
        if (!cpf.exec())
            FalharBench(cpf.lastError().text());
    }

    // The benchmark's user may deactivate absent members.
    exec(q, QStringLiteral("DELETE FROM GLB_GRP_USU_AUTR WHERE CD_GRP = 901"));
    // The group's rows are removed before being inserted so a rerun does not duplicate them; user
    // 7 is the same one written as CD_USU_ALT above.
    exec(q, QStringLiteral("DELETE FROM GLB_USU_GRP WHERE CD_GRP = 901"));
    exec(q, QStringLiteral("DELETE FROM GLB_GRP_USU WHERE CD_GRP = 901"));
    exec(q, QStringLiteral("INSERT INTO GLB_GRP_USU (CD_GRP, DS_GRP, TD_PRIV, STS_GRP) VALUES (901, 'CONVÊNIOS', 0, 0)"));
    exec(q, QStringLiteral("INSERT INTO GLB_USU_GRP (CD_USU, CD_GRP) VALUES (7, 901)"));
    exec(q, QStringLiteral("INSERT INTO GLB_GRP_USU_AUTR (CD_GRP, CD_PROCD, TP_PROCD) VALUES (901, 252, 1)"));
    exec(q, QStringLiteral("COMMIT"));
    // Runs after COMMIT, refreshing the statistics over the rows just written.
    exec(q, QStringLiteral("ANALYZE"));
}

void GerarConveniados(const QString& arquivo, qint64 linhas, ArquivoConveniados tipo, qint64 membros, qint64 maiorArquivo)
{
    // Lines are numbered from 1 so Gerador can recognise the last one; one Gerador serves every
    // line because its count of new members carries across them.
    ArquivoGerado f(arquivo);
    Gerador g(tipo, membros, maiorArquivo);
    for (qint64 i = 1; i <= linhas; ++i)
        f.linha(g.linha(i, linhas));
}
