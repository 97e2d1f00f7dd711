// The management database's schema files: they load on every product the
// tests reach, every column the importer names exists, the rows the jobs
// write are accepted as written (short INSERTs included), the generated keys
// work, and the indexes the look-ups need are there. The SQL Server file
// cannot be run here; it is compared with the other two instead.
#include "support/bancoteste.h"
#include "support/operadorteste.h"

#include "db/erro.h"
#include "db/estado.h"
#include "db/sql.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Folder of the schema files: KIVO_SCHEMA_DIR when it is set and not empty, otherwise the "schema"
// folder under KIVO_DIR_FONTES.
QString pastaEsquema()
{
    const QString v = qEnvironmentVariable("KIVO_SCHEMA_DIR");
    return v.isEmpty() ? QStringLiteral(KIVO_DIR_FONTES "/schema") : v;
}

// Placeholders of the value lists, replaced once the product is known.
QStringList resolver(QStringList valores)
{
    // Each placeholder becomes a literal or expression of the current connection: {AGORA} reads
    // Global().Conexao's dialect, so the database must already be created. Any other value passes
    // through unchanged, and the caller's list is untouched because it is taken by value.
    for (QString& v : valores) {
        if (v == u"{HOJE}")
            v = DataBanco(QDate::currentDate());
        else if (v == u"{NASC}")
            v = DataBanco(QDate(1980, 5, 20));
        else if (v == u"{HORA}")
            v = HoraBanco(QVariant(QTime(13, 45, 10)));
        else if (v == u"{AGORA}")
            v = Global().Conexao.dialeto().dataHoraAtual();
    }
    return valores;
}

// The structure of one schema file: table -> columns (declaration text by
// column), primary key, generated column, and the indexes.
struct Estrutura {
    // Table, then column name, then the rest of its declaration; "CD_EMP INTEGER NOT NULL" is
    // stored as "INTEGER NOT NULL" under CD_EMP.
    QHash<QString, QHash<QString, QString>> colunas;
    // Key columns in declared order, from a CONSTRAINT line or from one column declared with
    // PRIMARY KEY.
    QHash<QString, QStringList> chave;
    // The column declared inline with PRIMARY KEY, taken as the generated key; tables keyed by a
    // CONSTRAINT line have no entry.
    QHash<QString, QString> gerada;
    // Columns are trimmed and joined by commas without spaces, so files that space their lists
    // differently still compare equal.
    QSet<QString> indices; // "TABELA(A,B)"
    // The statements in file order, with comment and blank lines dropped and each kept line
    // trimmed and ended with '\n'.
    QStringList comandos;
};

// A missing or unreadable file gives an empty Estrutura, which then fails the table comparison in
// tresProdutosComAMesmaEstrutura.
Estrutura lerEstrutura(const QString& arquivo)
{
    Estrutura e;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return e;
    QString atual;
    // A statement ends only where a trimmed line ends in ';'. Lines starting with "--" are skipped
    // whole, but a comment after code on the same line stays in the statement.
    for (const QString& linha : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString t = linha.trimmed();
        if (t.startsWith(QStringLiteral("--")) || t.isEmpty())
            continue;
        atual += t + u'\n';
        if (t.endsWith(u';')) {
            e.comandos << atual;
            atual.clear();
        }
    }
    // A last statement without ';' is kept, but it matches neither pattern below, so its table or
    // index is missing from the result.
    if (!atual.trimmed().isEmpty())
        e.comandos << atual;

    // DotMatchesEverything lets the body span lines, and the greedy (.*) runs to the last ");".
    // Each column must sit on its own line, because the body is split at '\n'.
    static const QRegularExpression criaTabela(QStringLiteral("^CREATE TABLE (\\w+) \\((.*)\\);\\s*$"),
                                               QRegularExpression::DotMatchesEverythingOption);
    // No DotMatchesEverything here, so an index statement must be on one line to be recognised;
    // the static patterns are compiled only once across calls.
    static const QRegularExpression criaIndice(QStringLiteral("^CREATE (?:UNIQUE )?INDEX \\w+ ON (\\w+) \\((.*)\\);\\s*$"));
    static const QRegularExpression pk(QStringLiteral("PRIMARY KEY \\(([^)]*)\\)"));
    for (const QString& c : std::as_const(e.comandos)) {
        if (const auto m = criaTabela.match(c); m.hasMatch()) {
            const QString tabela = m.captured(1);
            auto& cols = e.colunas[tabela];
            for (QString item : m.captured(2).split(u'\n', Qt::SkipEmptyParts)) {
                item = item.trimmed();
                if (item.endsWith(u','))
                    item.chop(1);
                // A CONSTRAINT line is read as the primary key and replaces any inline key. A
                // CONSTRAINT without PRIMARY KEY would give a key of one empty name.
                if (item.startsWith(QStringLiteral("CONSTRAINT"))) {
                    const auto k = pk.match(item);
                    QStringList chave;
                    for (const QString& x : k.captured(1).split(u','))
                        chave << x.trimmed();
                    e.chave[tabela] = chave;
                    continue;
                }
                // The first word is the column name and the rest is its declaration; a one-word
                // line gets an empty declaration.
                const QString nome = item.section(u' ', 0, 0);
                cols.insert(nome, item.section(u' ', 1));
                // Any declaration holding "PRIMARY KEY" makes the column both the whole key and
                // the generated column.
                if (item.contains(QStringLiteral("PRIMARY KEY"))) {
                    e.gerada[tabela] = nome;
                    e.chave[tabela] = {nome};
                }
            }
        } else if (const auto i = criaIndice.match(c); i.hasMatch()) {
            QStringList cols;
            for (const QString& x : i.captured(2).split(u','))
                cols << x.trimmed();
            e.indices.insert(i.captured(1) + u'(' + cols.join(u',') + u')');
        }
    }
    return e;
}

// Columns of each index of a table, in key order, the primary key included.
QList<QStringList> indicesDoBanco(BancoTeste& banco, const QString& tabela)
{
    // Column names are upper-cased so they compare with the upper-case names listed in indices().
    QList<QStringList> r;
    // PostgreSQL: one row per index on the table, with its columns joined in key order through the
    // ordinality of indkey. Unquoted names are folded to lower case in the catalog, hence toLower.
    // Expression columns (attnum 0) find no pg_attribute row and drop out.
    if (banco.ehPostgres()) {
        const auto linhas = banco.linhas(QStringLiteral(
            "SELECT i.relname, string_agg(a.attname, ',' ORDER BY k.n) "
            "FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid "
            "CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(attnum, n) "
            "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
            "WHERE t.relname = '%1' GROUP BY i.relname").arg(tabela.toLower()));
        for (const auto& l : linhas)
            r << l.value(1).toString().toUpper().split(u',');
        return r;
    }
    // SQLite: index_list gives the index name in column 1 and index_info the column name in column
    // 2, in key order; composite keys and UNIQUE constraints appear here as automatic indexes.
    for (const auto& l : banco.linhas(QStringLiteral("PRAGMA index_list('%1')").arg(tabela))) {
        QStringList cols;
        for (const auto& c : banco.linhas(QStringLiteral("PRAGMA index_info('%1')").arg(l.value(1).toString())))
            cols << c.value(2).toString().toUpper();
        r << cols;
    }
    // A single INTEGER PRIMARY KEY is the row id itself: no separate index,
    // and the fastest look-up there is.
    QStringList chave;
    // In table_info, column 5 is the column's place in the primary key, 0 for other columns. Only
    // a one-column key is added, so the order of the names does not matter.
    for (const auto& c : banco.linhas(QStringLiteral("PRAGMA table_info('%1')").arg(tabela)))
        if (c.value(5).toInt() > 0)
            chave << c.value(1).toString().toUpper();
    if (chave.size() == 1)
        r << chave;
    return r;
}

const QStringList& todasAsTabelas()
{
    // Every table the schema must create: carrega counts rows in each, and
    // tresProdutosComAMesmaEstrutura requires each file to define exactly these.
    static const QStringList t = {
        QStringLiteral("GLB_USU"), QStringLiteral("GLB_USU_GRP"), QStringLiteral("GLB_GRP_USU"),
        QStringLiteral("GLB_FRMS"), QStringLiteral("GLB_PROCD"), QStringLiteral("GLB_PROCD_OUTR"),
        QStringLiteral("GLB_PROCD_OUTR_GLB_FRMS"), QStringLiteral("GLB_GRP_USU_AUTR"),
        QStringLiteral("GLB_USU_AUDITORIA"), QStringLiteral("GLB_AUTR_CONC"), QStringLiteral("FP_FUNC"),
        QStringLiteral("PRC_GRP_ECON_PRC_FILIAL"), QStringLiteral("GLB_CID"), QStringLiteral("RC_CLI"),
        QStringLiteral("RC_CLI_CONV"), QStringLiteral("RC_CLI_CONV_VINC_RC_CLI"), QStringLiteral("RC_CLI_CONV_RC_CLI"),
        QStringLiteral("RC_CLI_FIDELI_CARTAO"), QStringLiteral("RC_CLI_FIDELI_CARTAO_SOLIC"),
        QStringLiteral("RC_CLI_FIDELI_PONTOS_CREDITO"), QStringLiteral("RC_VD_CONV"),
        QStringLiteral("EST_PROD_PRECO_DESC_CLAS_CLIENTE"), QStringLiteral("PDV_VD"), QStringLiteral("PDV_VD_IT"),
        QStringLiteral("EST_PROD_CPL"), QStringLiteral("PDV_VD_IT_FIDELI_CARTAO"), QStringLiteral("WEB_CONV_DEMITE"),
        QStringLiteral("WEB_CONV_DEMITE_RC_CLI"), QStringLiteral("WEB_CONV_DEMITE_WEB_CONV_USU_GLB_USU"),
        QStringLiteral("DSYNC_CH_VERSION")};
    return t;
}

// Splits at '|' without trimming and keeps empty items, so " 2.5" keeps its leading space and
// "a||b" gives three values; fromUtf8 keeps the accented literals intact.
QStringList lista(const char* texto)
{
    QStringList r;
    for (const QString& s : QString::fromUtf8(texto).split(u'|'))
        r << s;
    return r;
}

} // namespace

class TstEsquema : public QObject {
    Q_OBJECT
private slots:
    // Supplies the produto column that each of these tests fetches.
    void carrega_data() { AdicionarProdutos(); }
    void carrega();
    void colunasLidas_data() { AdicionarProdutos(); }
    void colunasLidas();
    void linhaMinima_data();
    void linhaMinima();
    void linhasDosTrabalhos_data();
    void linhasDosTrabalhos();
    void alteracaoDaFidelidade_data() { AdicionarProdutos(); }
    void alteracaoDaFidelidade();
    void loteDeDemissaoTemChaveDoBanco_data() { AdicionarProdutos(); }
    void loteDeDemissaoTemChaveDoBanco();
    void creditoRepetidoGravaDuasVezes_data() { AdicionarProdutos(); }
    void creditoRepetidoGravaDuasVezes();
    void chaveRecusaDuplicata_data();
    void chaveRecusaDuplicata();
    void textosDeDigitosGuardamZeros_data() { AdicionarProdutos(); }
    void textosDeDigitosGuardamZeros();
    void indices_data() { AdicionarProdutos(); }
    void indices();
    void tresProdutosComAMesmaEstrutura();
};

// A query on a missing table leaves COUNT(*) invalid, so each listed table must exist in the new
// database and be empty, with no dialog recorded by op.
void TstEsquema::carrega()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    QVERIFY2(banco.criar(produto), qPrintable(banco.erro()));
    for (const QString& t : todasAsTabelas()) {
        const QVariant n = banco.valor(QStringLiteral("SELECT COUNT(*) FROM ") + t);
        QVERIFY2(n.isValid() && n.toInt() == 0, qPrintable(t));
    }
    QVERIFY(op.dialogos.isEmpty());
}

void TstEsquema::colunasLidas()
{
    // What the importer reads or writes, table by table.
    static const QList<QPair<const char*, const char*>> casos = {
        {"GLB_USU", "CD_USU, NM_USU, SENHA"},
        {"GLB_USU_GRP", "CD_USU, CD_GRP"},
        {"GLB_GRP_USU", "CD_GRP, TD_PRIV, STS_GRP"},
        {"GLB_FRMS", "CD_FRM, NM_FRM"},
        {"GLB_PROCD", "CD_GRP, CD_FRM, PROCD, STS_PROCD"},
        {"GLB_PROCD_OUTR", "CD_OUTR_PROCD, DS_OUTR_PROCD"},
        {"GLB_PROCD_OUTR_GLB_FRMS", "CD_FRM, CD_OUTR_PROCD"},
        {"GLB_GRP_USU_AUTR", "CD_GRP, CD_PROCD, TP_PROCD"},
        {"GLB_USU_AUDITORIA", "CD_USU, ACAO_FRM, MAQUINA, SISTEMA, VERSAO, CD_FILIAL"},
        {"GLB_AUTR_CONC", "CD_CTRL, CD_PROCD, TP_PROCD, CD_USU_AUTR, DT_AUTR, HR_AUTR, CD_CX"},
        {"FP_FUNC", "CD_FUNC_USU, PERC_DESC"},
        {"PRC_GRP_ECON_PRC_FILIAL", "CD_EMP, CD_FILIAL, CD_GRP_ECON"},
        {"GLB_CID", "CD_CID, DS_CID, UF"},
        {"RC_CLI", "CD_EMP, CD_FILIAL, CD_CLI, RZ_CLI, NM_FANT, CGC_CPF, CD_CID, CD_PRECO_CLAS_CLIENTE, CD_REGI, "
                   "STS_CRED, OBS, MATRICULA, CD_PLANO_VENDA, NR_CARTAO_ANTIGO, DT_ULT_ALT, ESP_CLI"},
        {"RC_CLI_CONV", "CD_EMP, CD_CONV, CD_CLI, FLAG_PRODUZIR_CARTAO"},
        {"RC_CLI_CONV_VINC_RC_CLI", "CD_EMP, CD_CONV, CD_CLI"},
        {"RC_CLI_CONV_RC_CLI", "CD_EMP, CD_CONV, CD_CLI, VLR_DEB, VLR_CRED, MATRICULA, STS_CRED, STS_ATIVO, "
                               "FLAG_CONVENIADO_DEMISSAO, CD_USU_ALT, CD_PLANO_VENDA"},
        {"RC_CLI_FIDELI_CARTAO", "CD_EMP, CD_CLI, DT_CAD, CD_USU, NR_CARTAO, NR_CONTROLE_CARTAO"},
        {"RC_CLI_FIDELI_CARTAO_SOLIC", "CD_EMP, CD_CLI, CD_MOT, DAT_SOLIC, DAT_PREV, CD_USU, NR_CARTAO, STS_SOLIC"},
        {"RC_CLI_FIDELI_PONTOS_CREDITO", "CD_EMP, CD_CLI, QTDE_PONTOS, DT_CAD, CD_USU, CD_MT_PONTO"},
        {"RC_VD_CONV", "CD_EMP, CD_CLI, DT_VD"},
        {"EST_PROD_PRECO_DESC_CLAS_CLIENTE", "CD_PRECO_CLAS_CLIENTE, DS_PRECO_CLAS_CLIENTE"},
        {"PDV_VD", "CD_EMP, CD_FILIAL, CD_VD, CD_CLI, DT_VD, NR_ECF, ST_VD"},
        {"PDV_VD_IT", "CD_EMP, CD_FILIAL, CD_VD, CD_IT, CD_PROD, TOT_IT"},
        {"EST_PROD_CPL", "CD_EMP, CD_FILIAL, CD_PROD, QTDE_PONTO_FIDEL"},
        {"PDV_VD_IT_FIDELI_CARTAO", "CD_EMP, CD_FILIAL, CD_VD, CD_IT, QTDE_PONTO_FIDEL, ENVIO_FIDEL, VLR_PONTO_IT"},
        {"WEB_CONV_DEMITE", "CD_CONV_DEMITE, CD_EMP, CD_CONV, DT_CAD, DT_DISP"},
        {"WEB_CONV_DEMITE_RC_CLI", "CD_CONV_DEMITE, CD_EMP, CD_CLI"},
        {"WEB_CONV_DEMITE_WEB_CONV_USU_GLB_USU", "CD_CONV_DEMITE, CD_USU_CONV"},
        {"DSYNC_CH_VERSION", "VERSION"},
    };
    // Selecting the columns by name fails if any one is missing. The field count must then equal
    // the commas plus one: "CD_USU, NM_USU, SENHA" has 2 commas, so 3 fields.
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    QVERIFY2(banco.criar(produto), qPrintable(banco.erro()));
    for (const auto& [tabela, colunas] : casos) {
        const QString sql = QStringLiteral("SELECT %1 FROM %2").arg(QString::fromLatin1(colunas), QString::fromLatin1(tabela));
        Registros rs;
        QVERIFY2(Global().Conexao.consultar(sql, rs), qPrintable(sql + u'\n' + Err().descricao));
        QCOMPARE(rs.quantidadeCampos(), int(QString::fromLatin1(colunas).count(u',') + 1));
    }
}

void TstEsquema::linhaMinima_data()
{
    // Rows are named "<product> <table>", one for each product and case.
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QStringList>("campos");
    QTest::addColumn<QStringList>("valores");
    // Every table the importer inserts into takes a row of its keys alone
    // (or, where the key is generated, of one column): whatever the jobs
    // leave out as '' or NULL falls to the defaults.
    const QList<std::tuple<const char*, const char*, const char*>> casos = {
        {"RC_CLI", "CD_EMP|CD_CLI", "1|10"},
        {"RC_CLI_CONV_RC_CLI", "CD_EMP|CD_CONV|CD_CLI", "1|3|10"},
        {"RC_CLI_FIDELI_CARTAO", "CD_EMP|NR_CARTAO", "1|'6392730000000001004'"},
        {"RC_CLI_FIDELI_CARTAO_SOLIC", "CD_EMP", "1"},
        {"RC_CLI_FIDELI_PONTOS_CREDITO", "CD_EMP", "1"},
        {"PDV_VD_IT_FIDELI_CARTAO", "CD_EMP|CD_FILIAL|CD_VD|CD_IT", "1|12|5|1"},
        {"WEB_CONV_DEMITE", "CD_EMP", "1"},
        {"WEB_CONV_DEMITE_RC_CLI", "CD_CONV_DEMITE|CD_EMP|CD_CLI", "1|1|10"},
        {"WEB_CONV_DEMITE_WEB_CONV_USU_GLB_USU", "CD_CONV_DEMITE|CD_USU_CONV", "1|7"},
        {"GLB_PROCD_OUTR", "CD_OUTR_PROCD", "252"},
        {"GLB_PROCD_OUTR_GLB_FRMS", "CD_FRM|CD_OUTR_PROCD", "1|252"},
        {"GLB_USU_AUDITORIA", "CD_USU", "7"},
        {"GLB_AUTR_CONC", "CD_CTRL", "1"},
    };
    for (const QString& p : ProdutosTeste())
        for (const auto& [t, c, v] : casos)
            QTest::addRow("%s %s", qPrintable(p), t) << p << QString::fromLatin1(t) << lista(c) << lista(v);
}

// Fails with the last SQL run and the error text, then checks that exactly one row is in the new
// table.
void TstEsquema::linhaMinima()
{
    QFETCH(QString, produto);
    QFETCH(QString, tabela);
    QFETCH(QStringList, campos);
    QFETCH(QStringList, valores);
    OperadorTeste op;
    BancoTeste banco;
    QVERIFY2(banco.criar(produto), qPrintable(banco.erro()));
    QVERIFY2(Inserir(tabela, campos, valores), qPrintable(Global().UltimoSql + u'\n' + Err().descricao));
    QCOMPARE(banco.contar(tabela), 1);
}

void TstEsquema::linhasDosTrabalhos_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QStringList>("campos");
    // Values are SQL literals: texts are already quoted, with an apostrophe doubled as in 'RUA
    // D''AVILA, 10'.
    QTest::addColumn<QStringList>("valores");
    // The rows as the jobs write them: every column, in their order, with
    // values of the kinds the jobs put there ({HOJE} is a date literal of
    // the product, {HORA} a time literal, {AGORA} the server's date and time).
    const QList<std::tuple<const char*, const char*, const char*, const char*>> casos = {
        {"cliente da fidelidade", "RC_CLI",
         "CD_EMP|CD_FILIAL|CD_CLI|RZ_CLI|NM_FANT|CGC_CPF|PESSOA|INSC_MUNI|CD_FUN|CD_CID|CEP|DDD_TEL|TEL|DDD_FAX|FAX|"
         "CONTATO|CARGO|CD_CTB_CNT|EMAIL|DT_CAD|OBS|CONTATO_COB|EMAIL_COB|DDD_TEL_COB|TEL_COB|DDD_FAX_COB|FAX_COB|"
         "RAMAL_COB|END_COB|BAIRRO_COB|CD_CID_COB|CEP_COB|STS_CRED|STS_MSG|A_MSG|CD_TP_CLI|STS_CLI|CD_REGI|CD_USU|"
         "VLR_CRED|COMODATO|MICRO_EMP|DIA_PGTO|CD_COND_PGTO|OBD_DIA_PGTO|CTR_CRED|FIXAR_COND_PGTO|MATRICULA|ESP_CLI|"
         "ROT_CONV_EXT|CD_PRECO_CLAS_CLIENTE|NR_CARTAO_ANTIGO|END_CLI|BAIRRO|SEXO_CLI|DT_NASC|DATA_NASC|"
         "FLAG_CLIENTE_CREDIARIO",
         "1|1|11|'MARIA DAS DORES'|'MARIA DAS DORES'|'52998224725'|0|'ISENTO'|0|4205407|'88010000'|'48'|'32221234'|"
         "'48'|'32221235'|''|0|''|'maria@exemplo.com.br'|{HOJE}|''|''|'maria@exemplo.com.br'|'48'|'32221234'|'48'|"
         "'32221235'|''|'RUA D''AVILA, 10'|'CENTRO'|4205407|'88010000'|0|0|''|2|0|1|7|0|0|0|0|0|0|0|0|''|0|0|1|"
         "'0627814000000012345'|'RUA D''AVILA, 10'|'CENTRO'|0|{NASC}|{NASC}|1"},
        {"conveniado novo", "RC_CLI",
         "CD_EMP|CD_FILIAL|CD_CLI|RZ_CLI|NM_FANT|CGC_CPF|PESSOA|INSC_MUNI|CD_FUN|CD_CID|CEP|TEL|FAX|CONTATO|CARGO|"
         "CD_CTB_CNT|EMAIL|DT_CAD|OBS|CONTATO_COB|EMAIL_COB|TEL_COB|FAX_COB|RAMAL_COB|END_CLI|BAIRRO|CD_CID_COB|"
         "CEP_COB|STS_CRED|STS_MSG|A_MSG|CD_TP_CLI|STS_CLI|CD_REGI|CD_USU|VLR_CRED|COMODATO|MICRO_EMP|DIA_PGTO|"
         "CD_COND_PGTO|OBD_DIA_PGTO|CTR_CRED|FIXAR_COND_PGTO|MATRICULA|ESP_CLI|ROT_CONV_EXT|NR_CARTAO_ANTIGO|"
         "CD_PRECO_CLAS_CLIENTE|CD_PLANO_VENDA",
         "1|1|12|'JOSE DA SILVA'|'JOSE DA SILVA'|'00000000000'|0|'ISENTO'|0|4205407|''|'(48) 3222-1234'|''|''|0|''|''|"
         "{HOJE}|''|''|''|''|''|''|'RUA A, 1'|'TRINDADE'|4205407|''|0|0|''|2|0|1|7|1500.5|0|0|0|0|0|0|0|'00000123'|2|0|"
         "'6392730000000123452'|2|1"},
        {"vinculo ao convenio", "RC_CLI_CONV_RC_CLI",
         "CD_EMP|CD_CONV|CD_CLI|VLR_DEB|VLR_CRED|MATRICULA|STS_CRED|STS_ATIVO|FLAG_CONVENIADO_DEMISSAO|CD_USU_ALT|"
         "CD_PLANO_VENDA",
         "1|3|12|0|150.5|'00000123'|0|0|0|7|1"},
        {"cartao", "RC_CLI_FIDELI_CARTAO", "CD_EMP|CD_CLI|DT_CAD|CD_USU|NR_CARTAO|NR_CONTROLE_CARTAO",
         "1|12|{HOJE}|7|'6392739999999999002'|9999999999"},
        {"pedido de cartao", "RC_CLI_FIDELI_CARTAO_SOLIC",
         "CD_EMP|CD_CLI|CD_MOT|DAT_SOLIC|DAT_PREV|CD_USU|NR_CARTAO|STS_SOLIC",
         "1|12|0|{HOJE}|{HOJE}|7|'6392730000000001004'|0"},
        {"credito de pontos", "RC_CLI_FIDELI_PONTOS_CREDITO", "CD_EMP|CD_CLI|QTDE_PONTOS|DT_CAD|CD_USU|CD_MT_PONTO",
         "1|12| 2.5|{HOJE}|7|20"},
        {"pontos do item", "PDV_VD_IT_FIDELI_CARTAO",
         "CD_EMP|CD_FILIAL|CD_VD|CD_IT|QTDE_PONTO_FIDEL|ENVIO_FIDEL|VLR_PONTO_IT", "1|12|5|1|2.47|0|5"},
        {"lote de demissao", "WEB_CONV_DEMITE", "CD_EMP|CD_CONV|DT_CAD|DT_DISP", "1|3|{AGORA}|{AGORA}"},
        {"demitido do lote", "WEB_CONV_DEMITE_RC_CLI", "CD_CONV_DEMITE|CD_EMP|CD_CLI", "1|1|12"},
        {"usuario do lote", "WEB_CONV_DEMITE_WEB_CONV_USU_GLB_USU", "CD_CONV_DEMITE|CD_USU_CONV", "1|7"},
        {"procedimento", "GLB_PROCD_OUTR", "CD_OUTR_PROCD|DS_OUTR_PROCD",
         "252|'IMPORTAÇÃO - DESATIVAR O CONVENIADO CASO NÃO SEJA LOCALIZADO NO SISTEMA'"},
        {"auditoria", "GLB_USU_AUDITORIA", "CD_USU|ACAO_FRM|MAQUINA|SISTEMA|VERSAO|CD_FILIAL",
         "7|'FRM_IMP_CONVENIADO=> IMPORTAÇÃO - DESATIVAR O CONVENIADO CASO NÃO SEJA LOCALIZADO NO SISTEMA'|"
         "'Caixa01'|'ImportaConveniado'|'02.00.00.7'|504"},
        {"autorizacao", "GLB_AUTR_CONC", "CD_CTRL|CD_PROCD|TP_PROCD|CD_USU_AUTR|DT_AUTR|HR_AUTR|CD_CX",
         "1|252|1|42|{HOJE}|{HORA}|0"},
    };
    // Rows are named by product and by the case description, since one table can appear in several
    // cases.
    for (const QString& p : ProdutosTeste())
        for (const auto& [nome, t, c, v] : casos)
            QTest::addRow("%s %s", qPrintable(p), nome) << p << QString::fromLatin1(t) << lista(c) << lista(v);
}

// The placeholders are resolved only after banco.criar, because resolver reads the dialect of the
// connection it opens.
void TstEsquema::linhasDosTrabalhos()
{
    QFETCH(QString, produto);
    QFETCH(QString, tabela);
    QFETCH(QStringList, campos);
    QFETCH(QStringList, valores);
    OperadorTeste op;
    BancoTeste banco;
    QVERIFY2(banco.criar(produto), qPrintable(banco.erro()));
    QVERIFY2(Inserir(tabela, campos, resolver(valores)), qPrintable(Global().UltimoSql + u'\n' + Err().descricao));
    QCOMPARE(banco.contar(tabela), 1);
}

void TstEsquema::alteracaoDaFidelidade()
{
    // The update of an existing loyalty customer writes every column, empty
    // texts and a null date of birth included.
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    QVERIFY2(banco.criar(produto), qPrintable(banco.erro()));
    // The row starts with TEL set, so the check below proves the update overwrote it with ''
    // instead of leaving it alone.
    QVERIFY(banco.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, TEL) VALUES (1, 20, '32221234')")));
    const QStringList campos = lista(
        "RZ_CLI|NM_FANT|CGC_CPF|PESSOA|INSC_MUNI|CD_FUN|CD_CID|CEP|DDD_TEL|TEL|DDD_FAX|FAX|EMAIL|DT_ULT_ALT|EMAIL_COB|"
        "DDD_TEL_COB|TEL_COB|DDD_FAX_COB|FAX_COB|RAMAL_COB|END_COB|BAIRRO_COB|CD_CID_COB|CEP_COB|CD_TP_CLI|STS_CLI|"
        "CD_USU|CD_PRECO_CLAS_CLIENTE|NR_CARTAO_ANTIGO|END_CLI|BAIRRO|SEXO_CLI|DT_NASC|DATA_NASC|"
        "FLAG_CLIENTE_CREDIARIO");
    const QStringList valores = lista(
        "'ANA D AVILA'|'ANA D AVILA'|'00000000000'|0|'ISENTO'|0|4205407|'88000-000'|'48'|''|'48'|''|''|{HOJE}|''|"
        "'48'|''|'48'|''|''|''|'CENTRO'|4205407|'88000-000'|2|0|7|2|'0627814000000012345'|''|'CENTRO'|1|NULL|NULL|1");
    // Keeps the two lists in step: 35 columns, each paired with the value at the same position.
    QCOMPARE(campos.size(), 35);
    QVERIFY2(Alterar(QStringLiteral("RC_CLI"), campos, resolver(valores), QStringLiteral("CD_EMP = 1 AND CD_CLI=20")),
             qPrintable(Global().UltimoSql));
    QVERIFY(op.dialogos.isEmpty());
    // TEL must read back as empty text that is not NULL, DT_NASC written as NULL must stay null,
    // and CEP must keep its hyphen.
    const auto l = banco.linhas(QStringLiteral("SELECT TEL, BAIRRO, DT_NASC, CEP FROM RC_CLI WHERE CD_CLI = 20"));
    QCOMPARE(l.size(), 1);
    QCOMPARE(l[0][0].toString(), QString());
    QVERIFY(!l[0][0].isNull());
    QCOMPARE(l[0][1].toString(), QStringLiteral("CENTRO"));
    QVERIFY(l[0][2].isNull());
    QCOMPARE(l[0][3].toString(), QStringLiteral("88000-000"));
}

void TstEsquema::loteDeDemissaoTemChaveDoBanco()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    QVERIFY2(banco.criar(produto), qPrintable(banco.erro()));
    // The %2 of ins appears twice, so both DT_CAD and DT_DISP get the dialect's current-moment
    // expression; .arg(7) fills %1 first.
    const QString agora = Global().Conexao.dialeto().dataHoraAtual();
    const QString ins = QStringLiteral("INSERT INTO WEB_CONV_DEMITE (CD_EMP, CD_CONV, DT_CAD, DT_DISP) VALUES (1, %1, %2, %2)");
    // CD_CONV_DEMITE is left out of the three inserts (conventions 7, 8, 7), so the database must
    // generate it. The keys must be positive and strictly rising.
    QVERIFY(banco.executar(ins.arg(7).arg(agora)));
    QVERIFY(banco.executar(ins.arg(8).arg(agora)));
    QVERIFY(banco.executar(ins.arg(7).arg(agora)));

    const auto chaves = banco.linhas(QStringLiteral("SELECT CD_CONV_DEMITE, CD_CONV FROM WEB_CONV_DEMITE ORDER BY CD_CONV_DEMITE"));
    QCOMPARE(chaves.size(), 3);
    QVERIFY(chaves[0][0].toLongLong() > 0);
    QVERIFY(chaves[0][0].toLongLong() < chaves[1][0].toLongLong());
    QVERIFY(chaves[1][0].toLongLong() < chaves[2][0].toLongLong());
    // How the importer finds the batch it has just written.
    const QVariant ultimo = SelecionaValor(QStringLiteral("WEB_CONV_DEMITE"), QStringLiteral("MAX(CD_CONV_DEMITE)"),
                                           QStringLiteral("CD_CONV = 7")).valor();
    // The highest key for CD_CONV = 7 must be the highest of all, so the third insert got the
    // largest key.
    QCOMPARE(ultimo.toLongLong(), chaves[2][0].toLongLong());

    // The batch keeps the moment, not only the day.
    const QVariant dt = banco.valor(QStringLiteral("SELECT DT_CAD FROM WEB_CONV_DEMITE WHERE CD_CONV = 8"));
    // The driver may return a QDateTime or text, which is parsed as "yyyy-MM-dd HH:mm:ss". Within
    // 120 seconds of now, a date-only column (midnight) fails except just after midnight.
    const QDateTime quando = dt.typeId() == QMetaType::QDateTime
        ? dt.toDateTime()
        : QDateTime::fromString(dt.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY2(quando.isValid(), qPrintable(dt.toString()));
    QVERIFY(qAbs(quando.secsTo(QDateTime::currentDateTime())) < 120);
}

void TstEsquema::creditoRepetidoGravaDuasVezes()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    QVERIFY2(banco.criar(produto), qPrintable(banco.erro()));
    const QStringList campos = lista("CD_EMP|CD_CLI|QTDE_PONTOS|DT_CAD|CD_USU|CD_MT_PONTO");
    // The same credit is written twice; both inserts must succeed with distinct generated
    // CD_CREDITO. " 25", with its leading space, must still read back as 25.
    const QStringList valores = resolver(lista("1|12| 25|{HOJE}|7|20"));
    QVERIFY2(Inserir(QStringLiteral("RC_CLI_FIDELI_PONTOS_CREDITO"), campos, valores), qPrintable(Err().descricao));
    QVERIFY2(Inserir(QStringLiteral("RC_CLI_FIDELI_PONTOS_CREDITO"), campos, valores), qPrintable(Err().descricao));
    const auto l = banco.linhas(QStringLiteral("SELECT CD_CREDITO, QTDE_PONTOS FROM RC_CLI_FIDELI_PONTOS_CREDITO ORDER BY CD_CREDITO"));
    QCOMPARE(l.size(), 2);
    QVERIFY(l[0][0].toLongLong() != l[1][0].toLongLong());
    QCOMPARE(ValorNumerico(l[1][1]), 25.0);
}

// Each insertion gives only the key columns of its table, so running it twice hits the key.
void TstEsquema::chaveRecusaDuplicata_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QString>("insercao");
    const QList<QPair<const char*, const char*>> casos = {
        {"cliente", "INSERT INTO RC_CLI (CD_EMP, CD_CLI) VALUES (1, 10)"},
        {"cartao", "INSERT INTO RC_CLI_FIDELI_CARTAO (CD_EMP, CD_CLI, NR_CARTAO) VALUES (1, 10, '6392730000000001004')"},
        {"vinculo", "INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI) VALUES (1, 3, 10)"},
        {"item da venda", "INSERT INTO PDV_VD_IT (CD_EMP, CD_FILIAL, CD_VD, CD_IT) VALUES (1, 12, 5, 1)"},
        {"pontos do item", "INSERT INTO PDV_VD_IT_FIDELI_CARTAO (CD_EMP, CD_FILIAL, CD_VD, CD_IT) VALUES (1, 12, 5, 1)"},
        {"produto da filial", "INSERT INTO EST_PROD_CPL (CD_EMP, CD_FILIAL, CD_PROD) VALUES (1, 12, 100)"},
        {"demitido do lote", "INSERT INTO WEB_CONV_DEMITE_RC_CLI (CD_CONV_DEMITE, CD_EMP, CD_CLI) VALUES (1, 1, 10)"},
        {"autorizacao", "INSERT INTO GLB_AUTR_CONC (CD_CTRL) VALUES (1)"},
    };
    for (const QString& p : ProdutosTeste())
        for (const auto& c : casos)
            QTest::addRow("%s %s", qPrintable(p), c.first) << p << QString::fromLatin1(c.second);
}

void TstEsquema::chaveRecusaDuplicata()
{
    QFETCH(QString, produto);
    QFETCH(QString, insercao);
    OperadorTeste op;
    BancoTeste banco;
    QVERIFY2(banco.criar(produto), qPrintable(banco.erro()));
    // The first run must succeed and the identical second must fail, with Err() reporting
    // ComandoRejeitado.
    QVERIFY(Global().Conexao.executar(insercao));
    QVERIFY(!Global().Conexao.executar(insercao));
    QCOMPARE(Err().numero, CodigoErro::ComandoRejeitado);
}

void TstEsquema::textosDeDigitosGuardamZeros()
{
    // CPF, registration and card numbers are texts of digits: stored as
    // written, leading zeros and all; a 10-digit control part fits.
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    QVERIFY2(banco.criar(produto), qPrintable(banco.erro()));
    // 9999999999 is beyond the 32-bit range (2147483647), so NR_CONTROLE_CARTAO must hold 64-bit
    // integers.
    QVERIFY(banco.executar(QStringLiteral(
        "INSERT INTO RC_CLI (CD_EMP, CD_CLI, CGC_CPF, MATRICULA, NR_CARTAO_ANTIGO) "
        "VALUES (1, 10, '00000000000', '00000123', '0627814000000012345')")));
    QVERIFY(banco.executar(QStringLiteral(
        "INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA) VALUES (1, 3, 10, '00000123')")));
    QVERIFY(banco.executar(QStringLiteral(
        "INSERT INTO RC_CLI_FIDELI_CARTAO (CD_EMP, CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO) "
        "VALUES (1, 10, '0639273999999999900', 9999999999)")));
    const auto c = banco.linhas(QStringLiteral("SELECT CGC_CPF, MATRICULA, NR_CARTAO_ANTIGO FROM RC_CLI"));
    QCOMPARE(c.size(), 1);
    QCOMPARE(c[0][0].toString(), QStringLiteral("00000000000"));
    QCOMPARE(c[0][1].toString(), QStringLiteral("00000123"));
    QCOMPARE(c[0][2].toString(), QStringLiteral("0627814000000012345"));
    QCOMPARE(banco.valor(QStringLiteral("SELECT MATRICULA FROM RC_CLI_CONV_RC_CLI")).toString(), QStringLiteral("00000123"));
    QCOMPARE(banco.valor(QStringLiteral("SELECT NR_CARTAO FROM RC_CLI_FIDELI_CARTAO")).toString(),
             QStringLiteral("0639273999999999900"));
    QCOMPARE(banco.valor(QStringLiteral("SELECT NR_CONTROLE_CARTAO FROM RC_CLI_FIDELI_CARTAO")).toLongLong(), 9999999999LL);
    // The look-ups compare with text literals and must find the row.
    QCOMPARE(ValorNumerico(SelecionaValor(QStringLiteral("RC_CLI"), QStringLiteral("CD_CLI"),
                                          QStringLiteral("CGC_CPF = '00000000000'")).valor()), 10.0);
    QCOMPARE(ValorNumerico(SelecionaValor(QStringLiteral("RC_CLI_FIDELI_CARTAO"), QStringLiteral("CD_CLI"),
                                          QStringLiteral("NR_CARTAO = '0639273999999999900'")).valor()), 10.0);
    // With 9999999999 the only control number, the next code is one more, "10000000000", returned
    // as text with 11 digits.
    QCOMPARE(ProximoCodigo(QStringLiteral("RC_CLI_FIDELI_CARTAO"), QStringLiteral("NR_CONTROLE_CARTAO"), QString()),
             QStringLiteral("10000000000"));
}

void TstEsquema::indices()
{
    // Look-ups of the jobs and every column whose maximum gives a new key:
    // some index must begin with these columns.
    static const QList<QPair<const char*, const char*>> casos = {
        {"RC_CLI", "CD_EMP,CD_CLI"},
        {"RC_CLI", "NR_CARTAO_ANTIGO"},
        {"RC_CLI", "CGC_CPF"},
        {"RC_CLI_FIDELI_CARTAO", "NR_CARTAO"},
        {"RC_CLI_FIDELI_CARTAO", "NR_CONTROLE_CARTAO"},
        {"RC_CLI_FIDELI_CARTAO", "CD_CLI"},
        {"RC_CLI_CONV_RC_CLI", "CD_EMP,CD_CONV,MATRICULA"},
        {"RC_CLI_CONV_RC_CLI", "CD_EMP,CD_CLI"},
        {"RC_CLI_CONV", "CD_EMP,CD_CONV"},
        {"RC_CLI_CONV_VINC_RC_CLI", "CD_EMP,CD_CONV"},
        {"PDV_VD", "CD_EMP,CD_FILIAL,DT_VD,NR_ECF"},
        {"PDV_VD", "CD_EMP,CD_FILIAL,CD_VD"},
        {"PDV_VD_IT", "CD_EMP,CD_FILIAL,CD_VD,CD_IT"},
        {"PDV_VD_IT_FIDELI_CARTAO", "CD_EMP,CD_FILIAL,CD_VD,CD_IT"},
        {"EST_PROD_CPL", "CD_EMP,CD_FILIAL,CD_PROD"},
        {"GLB_CID", "DS_CID,UF"},
        {"EST_PROD_PRECO_DESC_CLAS_CLIENTE", "DS_PRECO_CLAS_CLIENTE"},
        {"RC_VD_CONV", "CD_CLI,DT_VD"},
        {"GLB_AUTR_CONC", "CD_CTRL"},
        {"WEB_CONV_DEMITE", "CD_CONV,CD_CONV_DEMITE"},
        {"WEB_CONV_DEMITE_RC_CLI", "CD_EMP,CD_CLI"},
        {"GLB_USU", "CD_USU"},
        {"PRC_GRP_ECON_PRC_FILIAL", "CD_EMP,CD_FILIAL"},
        {"GLB_FRMS", "NM_FRM"},
        {"GLB_PROCD_OUTR", "CD_OUTR_PROCD"},
    };
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    QVERIFY2(banco.criar(produto), qPrintable(banco.erro()));
    // An index qualifies when its leading columns equal the wanted list in order: CD_EMP,CD_CLI
    // matches an index on CD_EMP,CD_CLI,CD_FILIAL but not one on CD_CLI,CD_EMP. On failure every
    // index seen is listed, separated by " | ".
    for (const auto& [tabela, colunas] : casos) {
        const QStringList procuradas = QString::fromLatin1(colunas).split(u',');
        bool achou = false;
        QStringList vistos;
        for (const QStringList& i : indicesDoBanco(banco, QString::fromLatin1(tabela))) {
            vistos << i.join(u',');
            achou = achou || i.mid(0, procuradas.size()) == procuradas;
        }
        QVERIFY2(achou, qPrintable(QStringLiteral("%1(%2) sem índice; há: %3")
                                       .arg(QString::fromLatin1(tabela), QString::fromLatin1(colunas), vistos.join(QStringLiteral(" | ")))));
    }
}

// The three files are parsed as text, not run, and the SQLite file serves as the reference for the
// other two.
void TstEsquema::tresProdutosComAMesmaEstrutura()
{
    const Estrutura lite = lerEstrutura(pastaEsquema() + QStringLiteral("/sqlite.sql"));
    const Estrutura pg = lerEstrutura(pastaEsquema() + QStringLiteral("/postgresql.sql"));
    const Estrutura ms = lerEstrutura(pastaEsquema() + QStringLiteral("/sqlserver.sql"));

    // Each file must define exactly the listed tables, no more and no fewer. Its statements must
    // all be table or index creations.
    QSet<QString> tabelas(todasAsTabelas().cbegin(), todasAsTabelas().cend());
    for (const Estrutura* e : {&lite, &pg, &ms}) {
        const QList<QString> nomes = e->colunas.keys();
        QCOMPARE(QSet<QString>(nomes.cbegin(), nomes.cend()), tabelas);
        // Every statement was recognised: the loader splits at a ";" ending
        // a line, so a statement cut in two would show up here.
        for (const QString& c : e->comandos)
            QVERIFY2(c.startsWith(QStringLiteral("CREATE TABLE")) || c.startsWith(QStringLiteral("CREATE INDEX")), qPrintable(c));
    }
    for (const QString& t : std::as_const(tabelas)) {
        // Column names are compared as sets because QHash keys come in no fixed order. A failed
        // QCOMPARE returns from the test, so the loop below only sees columns the PostgreSQL file
        // also has.
        const QList<QString> cl = lite.colunas[t].keys(), cp = pg.colunas[t].keys(), cm = ms.colunas[t].keys();
        QCOMPARE(QSet<QString>(cp.cbegin(), cp.cend()), QSet<QString>(cl.cbegin(), cl.cend()));
        QCOMPARE(QSet<QString>(cm.cbegin(), cm.cend()), QSet<QString>(cl.cbegin(), cl.cend()));
        QCOMPARE(pg.chave[t], lite.chave[t]);
        QCOMPARE(ms.chave[t], lite.chave[t]);
        // value() gives an empty string for a table with no generated column, so such tables
        // compare equal.
        QCOMPARE(pg.gerada.value(t), lite.gerada.value(t));
        QCOMPARE(ms.gerada.value(t), lite.gerada.value(t));
        for (auto it = ms.colunas[t].cbegin(); it != ms.colunas[t].cend(); ++it) {
            const QString tipoPg = pg.colunas[t].value(it.key());
            const QString tipoMs = it.value();
            // Takes the first word of a declaration, "VARCHAR(20) NOT NULL" giving "VARCHAR(20)",
            // so a type written with a space is compared only by its first word.
            const auto baseTipo = [](const QString& d) { return d.section(u' ', 0, 0); };
            // Dates and times are DATETIME on SQL Server, whatever their
            // PostgreSQL type; large text is VARCHAR(MAX); the rest is the same.
            if (tipoPg.startsWith(QStringLiteral("DATE")) || tipoPg.startsWith(QStringLiteral("TIMESTAMP"))
                || tipoPg.startsWith(QStringLiteral("TIME")))
                QCOMPARE(baseTipo(tipoMs), QStringLiteral("DATETIME"));
            else if (tipoPg.startsWith(QStringLiteral("TEXT")))
                QCOMPARE(baseTipo(tipoMs), QStringLiteral("VARCHAR(MAX)"));
            else if (it.key() == ms.gerada.value(t)) {
                // The generated key must be IDENTITY on SQL Server; continue skips the DEFAULT and
                // NOT NULL comparisons for that column.
                QVERIFY2(tipoMs.contains(QStringLiteral("IDENTITY")), qPrintable(t));
                continue;
            } else
                QCOMPARE(baseTipo(tipoMs) == u"INT" ? QStringLiteral("INTEGER") : baseTipo(tipoMs), baseTipo(tipoPg));
            // Only whether a DEFAULT and a NOT NULL are present is compared, not the default's
            // value.
            QCOMPARE(tipoMs.contains(QStringLiteral(" DEFAULT ")), tipoPg.contains(QStringLiteral(" DEFAULT ")));
            QCOMPARE(tipoMs.contains(QStringLiteral("NOT NULL")), tipoPg.contains(QStringLiteral("NOT NULL")));
        }
    }
    // SQLite's own: a copy of an index with a column under NOCASE, for the
    // comparison of a registration with letters, which ignores letter case
    // there (SQL Server's plain index already compares without it).
    QSet<QString> comuns;
    // A SQLite entry holding " COLLATE NOCASE" must have a plain twin, "T(A,B COLLATE NOCASE)"
    // needing "T(A,B)"; entries with it are left out of comuns.
    for (const QString& i : std::as_const(lite.indices)) {
        if (i.contains(QStringLiteral(" COLLATE NOCASE"))) {
            QVERIFY2(lite.indices.contains(QString(i).remove(QStringLiteral(" COLLATE NOCASE"))), qPrintable(i));
            continue;
        }
        comuns << i;
    }
    // PostgreSQL's own: the same, on the upper-cased registration (its
    // comparison there upper-cases both sides).
    QSet<QString> comunsPg;
    for (const QString& i : std::as_const(pg.indices)) {
        // Replaces "UPPER(X)" with "X": "T(A,UPPER(B))" must have the twin "T(A,B)", and entries
        // with UPPER are left out of comunsPg.
        static const QRegularExpression maiusculas(QStringLiteral("UPPER\\((\\w+)\\)"));
        if (const auto m = maiusculas.match(i); m.hasMatch()) {
            QVERIFY2(pg.indices.contains(QString(i).replace(maiusculas, QStringLiteral("\\1"))), qPrintable(i));
            continue;
        }
        comunsPg << i;
    }
    // With those extras dropped, all three files must declare the same indexes; the SQL Server set
    // is compared whole.
    QCOMPARE(comunsPg, comuns);
    QCOMPARE(ms.indices, comuns);
}

QTEST_GUILESS_MAIN(TstEsquema)
#include "tst_esquema.moc"
