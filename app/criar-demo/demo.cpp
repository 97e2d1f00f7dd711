/*
 * Builds the demonstration database. CriarBancoDemo checks the folder, finds the schema through
 * PastaEsquemaDemo, reads the city list, removes an old database when allowed and writes a plain
 * KIVO2.INI. Inside one scope it snapshots the shared configuration and KIVO_DIR in
 * ConfiguracaoGuardada, points KIVO_DIR at the folder, connects through Conectar, loads the schema
 * and runs popular in a single transaction. popular feeds Gravador table by table without checking
 * each step. Gravador keeps only the first failure and skips every later statement, so one check
 * after popular is enough. The INI is written again after the connection closes.
 */
#include "app/criar-demo/demo.h"

#include "db/codificador.h"
#include "db/conexao.h"
#include "db/configuracao.h"
#include "db/erro.h"
#include "db/esquema.h"
#include "db/estado.h"
#include "db/ini.h"
#include "db/sql.h"
#include "jobs/campos.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QStringList>

namespace {

// Literals of the demo rows. The database is SQLite, whose dates are
// yyyy-mm-dd texts.
QString txt(const QString& s) { return s.isEmpty() ? QStringLiteral("NULL") : TextoSql(s); }
// txt turns an empty string into an unquoted NULL, so every empty Cliente field reaches the table
// as NULL rather than as an empty text.
QString num(qint64 n) { return NumeroSql(n); }
QString dec(double v) { return NumeroSql(v); }
// Invalid dates, such as the unset birth date of customers who are not loyalty customers, become
// NULL. Valid ones become ISO text, so 1 June 2011 plus 3 days is written as 2011-06-04.
QString data(const QDate& d) { return d.isValid() ? TextoSql(d.toString(Qt::ISODate)) : QStringLiteral("NULL"); }

// A loyalty card of the scheme: prefix, 10-digit control part, suffix "00"
// and the check digit of prefix and control part.
QString cartaoDoEsquema(qint64 controle)
{
    // The control part is zero-padded to 10 digits, so controle 5 gives the prefix followed by
    // 0000000005. The check digit is computed over these 16 characters only, before the fixed 00
    // is appended.
    const QString base = QStringLiteral("639273") + QStringLiteral("%1").arg(controle, 10, 10, QLatin1Char('0'));
    return base + QStringLiteral("00") + QString::number(CalculaDigitoCartao(base));
}

// Wraps the connection for popular. Statements go through executar, and the first failure is kept
// in m_falha, so later calls do nothing and the caller checks ok() once at the end.
class Gravador {
public:
    explicit Gravador(ConexaoBanco& conexao) : m_conexao(conexao) {}

    bool ok() const { return m_falha.isEmpty(); }
    const QString& falha() const { return m_falha; }

    void executar(const QString& sql)
    {
        // Once a statement has failed, nothing more is sent, so the stored text always describes
        // the first failure.
        if (!ok())
            return;
        // The message joins the connection's error description with at most 2000 characters of the
        // statement, since a batched INSERT can be very long.
        if (!m_conexao.executar(sql))
            m_falha = Err().descricao + QStringLiteral("\n") + sql.left(2000);
    }

    // Several rows per statement: a few hundred statements instead of
    // thousands keep the creation well under a second.
    void inserir(const QString& tabela, const QString& colunas, const QList<QStringList>& linhas)
    {
        // With 400 rows per statement, 1000 rows give three statements of 400, 400 and 200, and an
        // empty list gives none. The loop also stops as soon as a batch fails.
        constexpr int porComando = 400;
        for (qsizetype i = 0; i < linhas.size() && ok(); i += porComando) {
            QStringList valores;
            for (qsizetype j = i; j < qMin(i + porComando, linhas.size()); ++j)
                valores << u'(' + linhas[j].join(u',') + u')';
            executar(QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(tabela, colunas, valores.join(u',')));
        }
    }

private:
    ConexaoBanco& m_conexao;
    QString m_falha;
};

// Rows for GLB_CID plus a lookup from "UF;NOME" to the code each row received. Both are filled
// only by lerCidades.
struct Cidades {
    QList<QStringList> linhas;
    QHash<QString, int> codigo; // "UF;NOME" -> CD_CID
};

// Reads one city per line as UF;NAME and numbers the cities from 1 in file order, skipping blank
// lines. A line is rejected when its UF is not two characters or its name is empty, and a file
// with no cities is rejected too.
bool lerCidades(const QString& arquivo, Cidades* cidades, QString* erro)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *erro = QStringLiteral("Não foi possível ler a lista de cidades %1: %2").arg(arquivo, f.errorString());
        return false;
    }
    // Codes start at 1 so that 0, which QHash::value returns for an unknown key, can mean a city
    // that is not in the list.
    int codigo = 0;
    for (const QString& linha : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString t = linha.trimmed();
        if (t.isEmpty())
            continue;
        const QString uf = t.section(u';', 0, 0);
        // The name is everything after the first semicolon, so "SC;FLORIANÓPOLIS" gives SC and
        // FLORIANÓPOLIS. A line without a semicolon has an empty name and fails.
        const QString nome = t.section(u';', 1);
        if (uf.size() != 2 || nome.isEmpty()) {
            *erro = QStringLiteral("Linha inválida na lista de cidades %1: %2").arg(arquivo, t);
            return false;
        }
        ++codigo;
        // A repeated UF;NAME pair still adds a row, but the lookup keeps the later code.
        cidades->codigo.insert(uf + u';' + nome, codigo);
        cidades->linhas << QStringList{num(codigo), txt(nome), txt(uf)};
    }
    if (cidades->linhas.isEmpty()) {
        *erro = QStringLiteral("A lista de cidades %1 está vazia.").arg(arquivo);
        return false;
    }
    return true;
}

// One RC_CLI row before it is turned into SQL literals. The defaults describe a plain individual
// customer of class 2 and region 1, with a fixed registration date. Zero in classe, regiao or
// plano is written as NULL.
struct Cliente {
    int codigo;
    QString nome;
    QString documento;   // CPF or CNPJ digits
    QString uf, cidade;  // looked up in the city list
    QString endereco, bairro, cep, tel, email;
    int pessoa = 0;      // 0 person, 1 company
    int classe = 2;      // CD_PRECO_CLAS_CLIENTE (0: none)
    int regiao = 1;      // CD_REGI (0: none)
    int stsCred = 0;
    double credito = 0;
    QString matricula;
    QString cartaoAntigo;
    int sexo = 1;        // 0 female
    QDate nascimento;
    int plano = 0;       // CD_PLANO_VENDA (0: none)
    QDate cadastro = QDate(2010, 3, 15);
};

// Inserts every demo row through the recorder. Codes that later rows use, such as users, cities,
// price classes and customers, are inserted before those rows. Failures are not checked here.
void popular(Gravador& g, const Cidades& cidades)
{
    // Users, groups and rights. Group 1 holds every right; the operators'
    // group may open the import window but not dismiss absent members
    // (procedure 252), which the supervisors' group may.
    g.inserir(QStringLiteral("GLB_USU"), QStringLiteral("CD_USU, NM_USU, SENHA"),
              {{num(Demo::UsuarioAdministrador), txt(QStringLiteral("ADMINISTRADOR DO SISTEMA")), txt(Codifica(Demo::SenhaAdministrador))},
               {num(Demo::UsuarioOperador), txt(QStringLiteral("JOAO DA SILVA")), txt(Codifica(Demo::SenhaOperador))},
               {num(15), txt(QStringLiteral("MARIA DAS DORES")), txt(Codifica(Demo::SenhaOperador))},
               {num(23), txt(QStringLiteral("ANA D'AVILA")), txt(Codifica(Demo::SenhaOperador))},
               {num(31), txt(QStringLiteral("CARLOS ALBERTO DE SOUZA")), txt(Codifica(Demo::SenhaOperador))},
               {num(Demo::UsuarioSupervisor), txt(QStringLiteral("JOANA PEREIRA")), txt(Codifica(Demo::SenhaOperador))},
               {num(50), txt(QStringLiteral("PEDRO HENRIQUE LIMA")), txt(Codifica(Demo::SenhaOperador))}});
    g.inserir(QStringLiteral("GLB_GRP_USU"), QStringLiteral("CD_GRP, DS_GRP, TD_PRIV, STS_GRP"),
              {{num(1), txt(QStringLiteral("ADMINISTRADORES")), num(1), num(0)},
               {num(2), txt(QStringLiteral("OPERADORES")), num(0), num(0)},
               {num(3), txt(QStringLiteral("SUPERVISORES")), num(0), num(0)},
               {num(4), txt(QStringLiteral("INATIVOS")), num(0), num(1)}});
    // User 42 is in both the operators' and the supervisors' groups. User 31 sits only in group 4,
    // the one inserted with STS_GRP 1.
    g.inserir(QStringLiteral("GLB_USU_GRP"), QStringLiteral("CD_USU, CD_GRP"),
              {{num(1), num(1)}, {num(7), num(2)}, {num(15), num(2)}, {num(23), num(2)},
               {num(31), num(4)}, {num(42), num(2)}, {num(42), num(3)}, {num(50), num(2)}});
    g.inserir(QStringLiteral("GLB_FRMS"), QStringLiteral("CD_FRM, NM_FRM, DS_FRM"),
              {{num(1), txt(QStringLiteral("FRM_IMP_CONVENIADO")), txt(QStringLiteral("Importação de conveniados"))}});
    // Groups 2 and 3 both get PROCD 0 on form 1; only group 3 also gets PROCD 3.
    g.inserir(QStringLiteral("GLB_PROCD"), QStringLiteral("CD_GRP, CD_FRM, PROCD, STS_PROCD"),
              {{num(2), num(1), num(0), num(1)}, {num(3), num(1), num(0), num(1)}, {num(3), num(1), num(3), num(1)}});
    g.inserir(QStringLiteral("GLB_PROCD_OUTR"), QStringLiteral("CD_OUTR_PROCD, DS_OUTR_PROCD"),
              {{num(252), txt(QStringLiteral("IMPORTAÇÃO - DESATIVAR O CONVENIADO CASO NÃO SEJA LOCALIZADO NO SISTEMA"))}});
    g.inserir(QStringLiteral("GLB_PROCD_OUTR_GLB_FRMS"), QStringLiteral("CD_FRM, CD_OUTR_PROCD"), {{num(1), num(252)}});
    // Procedure 252 is granted to group 3 alone, so an operator gains it only by also belonging to
    // the supervisors' group.
    g.inserir(QStringLiteral("GLB_GRP_USU_AUTR"), QStringLiteral("CD_GRP, CD_PROCD, TP_PROCD"), {{num(3), num(252), num(1)}});
    g.inserir(QStringLiteral("FP_FUNC"), QStringLiteral("CD_FUNC, NM_FUNC, CD_FUNC_USU, PERC_DESC"),
              {{num(1), txt(QStringLiteral("JOANA PEREIRA")), num(42), dec(10)},
               {num(2), txt(QStringLiteral("JOAO DA SILVA")), num(7), dec(0)}});

    // Branch 504 (the application's) and branch 12 belong to group 1.
    g.inserir(QStringLiteral("PRC_GRP_ECON_PRC_FILIAL"), QStringLiteral("CD_EMP, CD_FILIAL, CD_GRP_ECON"),
              {{num(1), num(504), num(1)}, {num(1), num(12), num(1)}});

    // The city codes here are the ones lerCidades assigned, which the customer rows below look up
    // by UF and name.
    g.inserir(QStringLiteral("GLB_CID"), QStringLiteral("CD_CID, DS_CID, UF"), cidades.linhas);

    g.inserir(QStringLiteral("EST_PROD_PRECO_DESC_CLAS_CLIENTE"), QStringLiteral("CD_PRECO_CLAS_CLIENTE, DS_PRECO_CLAS_CLIENTE, PERC_DESC"),
              {{num(1), txt(QStringLiteral("A")), dec(0)},
               {num(2), txt(QStringLiteral("B")), dec(0)},
               {num(3), txt(QStringLiteral("C")), dec(5)},
               {num(4), txt(QStringLiteral("FUNCIONÁRIO")), dec(15)},
               {num(5), txt(QStringLiteral("CONVÊNIO")), dec(10)},
               {num(6), txt(QStringLiteral("VIP")), dec(20)}});

    // Customers. Codes 1 and 2611 are the counter customers whose sales a
    // card holder may take over; 100 and 200 are the agreements' companies;
    // 1001-1103 members; 2001-2007 loyalty customers; 3001 someone else.
    const auto cliente = [](int codigo, const char* nome, const char* doc) {
        // Every customer starts in SC, FLORIANÓPOLIS. If the city list lacks that pair, the
        // customer's city columns become NULL.
        Cliente c;
        c.codigo = codigo;
        c.nome = QString::fromUtf8(nome);
        c.documento = QString::fromLatin1(doc);
        c.uf = QStringLiteral("SC");
        c.cidade = QStringLiteral("FLORIANÓPOLIS");
        return c;
    };
    QList<Cliente> clientes;
    {
        Cliente c = cliente(1, "CONSUMIDOR FINAL", "00000000000");
        c.cadastro = QDate(2005, 1, 3);
        clientes << c;
    }
    {
        Cliente c = cliente(100, "METALURGICA CATARINENSE LTDA", "83451276000113");
        c.pessoa = 1;
        c.classe = 5;
        c.regiao = 3;
        c.endereco = QStringLiteral("RODOVIA SC 401, KM 5");
        c.bairro = QStringLiteral("SACO GRANDE");
        c.cep = QStringLiteral("88032005");
        c.tel = QStringLiteral("32340000");
        c.email = QStringLiteral("rh@metalurgicacatarinense.com.br");
        clientes << c;
    }
    {
        // No price class or region of its own: its members take the defaults.
        Cliente c = cliente(200, "COOPERATIVA AGRICOLA DO VALE DO ITAJAI", "47921358000110");
        c.pessoa = 1;
        c.classe = 0;
        c.regiao = 0;
        c.cidade = QStringLiteral("BLUMENAU");
        c.endereco = QStringLiteral("RUA XV DE NOVEMBRO 1500");
        c.bairro = QStringLiteral("CENTRO");
        c.cep = QStringLiteral("89010003");
        clientes << c;
    }
    // Members carry a registration number, a credit limit and a credit status. A nonzero status
    // puts them in class 2, otherwise class 5, and all of them get region 3 and plan 1.
    const auto membro = [&](int codigo, const char* nome, const char* cpf, const char* matricula, double credito, int sts) {
        Cliente c = cliente(codigo, nome, cpf);
        c.matricula = QString::fromLatin1(matricula);
        c.credito = credito;
        c.stsCred = sts;
        c.classe = sts ? 2 : 5;
        c.regiao = 3;
        c.plano = 1;
        c.bairro = QStringLiteral("TRINDADE");
        // Codes above 1100 live in BLUMENAU. The same threshold later places them in agreement 20
        // instead of 10.
        if (codigo > 1100)
            c.cidade = QStringLiteral("BLUMENAU");
        return c;
    };
    clientes << membro(1001, "CARLOS EDUARDO MARTINS", "52601815906", "1234", 500, 0)
             << membro(1002, "FERNANDA LIMA COSTA", "08301661305", "00004567", 800, 0)
             << membro(1003, "ROBERTO ALVES PEREIRA", "18609139034", "7890", 300, 1)
             << membro(1004, "PATRICIA GOMES RIBEIRO", "99603082430", "1111", 650, 0)
             << membro(1005, "MARCOS ANTONIO DA ROCHA", "62819482112", "2222", 400, 0)
             << membro(1101, "LUCIANA FERREIRA SANTOS", "99351819019", "501", 350, 0)
             << membro(1102, "ANDRE LUIZ BARBOSA", "93786579741", "502", 450, 1)
             << membro(1103, "SIMONE CARVALHO DIAS", "54323194897", "503", 250, 1);
    // Loyalty customers share one address and telephone and differ in sex and birth date. They
    // have no registration number, so they get no agreement row.
    const auto fidelidade = [&](int codigo, const char* nome, const char* cpf, int sexo, QDate nascimento) {
        Cliente c = cliente(codigo, nome, cpf);
        c.sexo = sexo;
        c.nascimento = nascimento;
        c.endereco = QStringLiteral("RUA BOCAIUVA 2468");
        c.bairro = QStringLiteral("CENTRO");
        c.cep = QStringLiteral("88015530");
        c.tel = QStringLiteral("32251234");
        return c;
    };
    {
        Cliente c = fidelidade(2001, "JULIANA ROCHA MENDES", "75749118606", 0, QDate(1985, 4, 12));
        // Only 2001 and 2003 carry an old card number; for the others NR_CARTAO_ANTIGO is NULL.
        c.cartaoAntigo = QStringLiteral("0627814000000012345");
        c.email = QStringLiteral("juliana.mendes@exemplo.com.br");
        clientes << c;
    }
    clientes << fidelidade(2002, "RICARDO NUNES OLIVEIRA", "25276018987", 1, QDate(1975, 8, 15));
    {
        Cliente c = fidelidade(2003, "BEATRIZ SOUZA CAMPOS", "55597971115", 0, QDate(1992, 11, 30));
        c.cartaoAntigo = QStringLiteral("5067001234567890");
        // SÃO JOSÉ must appear in the city list under SC exactly as written, or CD_CID stays NULL.
        c.cidade = QStringLiteral("SÃO JOSÉ");
        clientes << c;
    }
    clientes << fidelidade(2004, "GUSTAVO HENRIQUE PINTO", "47104974601", 1, QDate(1968, 2, 29))
             << fidelidade(2005, "CAMILA DUARTE FREITAS", "50752917080", 0, QDate(2001, 7, 7));
    // The same CPF under two records, as old registrations sometimes have.
    clientes << fidelidade(2006, "EDUARDO FONSECA LIMA", "34236671255", 1, QDate(1950, 1, 20))
             << fidelidade(2007, "EDUARDO FONSECA LIMA JUNIOR", "34236671255", 1, QDate(1980, 9, 9));
    {
        Cliente c = cliente(2611, "CLIENTE BALCAO", "00000000000");
        c.cadastro = QDate(2005, 1, 3);
        clientes << c;
    }
    clientes << fidelidade(3001, "HELENA MARQUES VIEIRA", "76842684650", 0, QDate(1979, 3, 3));

    QList<QStringList> linhas;
    for (const Cliente& c : std::as_const(clientes)) {
        // A missing UF;NAME pair yields 0, which is written as NULL in both CD_CID and CD_CID_COB.
        const int cid = cidades.codigo.value(c.uf + u';' + c.cidade);
        // The 35 values follow the RC_CLI column list one for one, so adding a column means adding
        // a value at the same position. The billing address, district, CEP and city repeat the
        // main ones. Area code 48 is written only when a telephone exists. ESP_CLI is 2 for
        // members and 0 otherwise, and the birth date fills both DT_NASC and DATA_NASC.
        linhas << QStringList{num(1), num(1), num(c.codigo), txt(c.nome), txt(c.nome), txt(c.documento), num(c.pessoa),
                              txt(QStringLiteral("ISENTO")), cid ? num(cid) : QStringLiteral("NULL"),
                              cid ? num(cid) : QStringLiteral("NULL"), txt(c.endereco), txt(c.bairro), txt(c.endereco),
                              txt(c.bairro), txt(c.cep), txt(c.cep), txt(c.tel.isEmpty() ? QString() : QStringLiteral("48")),
                              txt(c.tel), txt(c.email), data(c.cadastro), num(c.stsCred), num(2), num(0),
                              c.regiao ? num(c.regiao) : QStringLiteral("NULL"), num(1), dec(c.credito), txt(c.matricula),
                              num(c.matricula.isEmpty() ? 0 : 2),
                              c.classe ? num(c.classe) : QStringLiteral("NULL"), txt(c.cartaoAntigo), num(c.sexo),
                              data(c.nascimento), data(c.nascimento), num(1), c.plano ? num(c.plano) : QStringLiteral("NULL")};
    }
    g.inserir(QStringLiteral("RC_CLI"),
              QStringLiteral("CD_EMP, CD_FILIAL, CD_CLI, RZ_CLI, NM_FANT, CGC_CPF, PESSOA, INSC_MUNI, CD_CID, CD_CID_COB, "
                             "END_CLI, BAIRRO, END_COB, BAIRRO_COB, CEP, CEP_COB, DDD_TEL, TEL, EMAIL, DT_CAD, STS_CRED, "
                             "CD_TP_CLI, STS_CLI, CD_REGI, CD_USU, VLR_CRED, MATRICULA, ESP_CLI, CD_PRECO_CLAS_CLIENTE, "
                             "NR_CARTAO_ANTIGO, SEXO_CLI, DT_NASC, DATA_NASC, FLAG_CLIENTE_CREDIARIO, CD_PLANO_VENDA"),
              linhas);

    // Agreements: 10 produces cards, 20 does not.
    g.inserir(QStringLiteral("RC_CLI_CONV"), QStringLiteral("CD_EMP, CD_CONV, CD_CLI, DS_CONV, FLAG_PRODUZIR_CARTAO"),
              {{num(1), num(10), num(100), txt(QStringLiteral("CONVÊNIO METALÚRGICA CATARINENSE")), num(1)},
               {num(1), num(20), num(200), txt(QStringLiteral("CONVÊNIO COOPERATIVA DO VALE")), num(0)}});
    g.inserir(QStringLiteral("RC_CLI_CONV_VINC_RC_CLI"), QStringLiteral("CD_EMP, CD_CONV, CD_CLI"),
              {{num(1), num(10), num(100)}, {num(1), num(20), num(200)}});
    // The list is reused for each table, so it is cleared before the next batch of rows.
    linhas.clear();
    for (const Cliente& c : std::as_const(clientes)) {
        if (c.matricula.isEmpty())
            continue;
        // 1001 to 1005 fall under agreement 10 and 1101 to 1103 under 20. Only customer 1002
        // starts with a debit, of 120.35. The credit status is written both as STS_CRED and as
        // FLAG_CONVENIADO_DEMISSAO.
        const int convenio = c.codigo < 1100 ? 10 : 20;
        linhas << QStringList{num(1), num(convenio), num(c.codigo), dec(c.codigo == 1002 ? 120.35 : 0), dec(c.credito),
                              txt(c.matricula), num(c.stsCred), num(0), num(c.stsCred), num(1), num(1)};
    }
    g.inserir(QStringLiteral("RC_CLI_CONV_RC_CLI"),
              QStringLiteral("CD_EMP, CD_CONV, CD_CLI, VLR_DEB, VLR_CRED, MATRICULA, STS_CRED, STS_ATIVO, "
                             "FLAG_CONVENIADO_DEMISSAO, CD_USU_ALT, CD_PLANO_VENDA"),
              linhas);

    // Loyalty cards by control part; customer 2004 holds two.
    const QList<QPair<int, int>> cartoes = {{1, 1001}, {2, 1002}, {3, 2001}, {4, 2002}, {5, 2004}, {6, 2004}, {7, 1004}};
    // Each card is dated 1 June 2011 plus its control part, so control 3 is dated 2011-06-04.
    // Customer 2004 appears twice, with controls 5 and 6.
    linhas.clear();
    for (const auto& [controle, codigo] : cartoes)
        linhas << QStringList{num(1), num(codigo), data(QDate(2011, 6, 1).addDays(controle)), num(1),
                              txt(cartaoDoEsquema(controle)), num(controle)};
    g.inserir(QStringLiteral("RC_CLI_FIDELI_CARTAO"), QStringLiteral("CD_EMP, CD_CLI, DT_CAD, CD_USU, NR_CARTAO, NR_CONTROLE_CARTAO"),
              linhas);

    // Products of branches 12 and 504 and the money that earns one point;
    // product 104 earns nothing and 106 has no row at all.
    const QList<std::tuple<int, const char*, double>> produtos = {
        {101, "DIPIRONA SODICA 500MG 10 COMPRIMIDOS", 5}, {102, "PARACETAMOL 750MG 20 COMPRIMIDOS", 2.5},
        {103, "PROTETOR SOLAR FPS 50 200ML", 10},        {104, "SORO FISIOLOGICO 0,9% 500ML", 0},
        {105, "VITAMINA C 1G EFERVESCENTE", 1},          {107, "ESCOVA DENTAL MACIA", 4},
        {108, "FRALDA INFANTIL G 30 UNIDADES", 20}};
    linhas.clear();
    // Each product is written once per branch, 14 rows in all, with the same description and
    // points value in both.
    for (int filial : {12, 504})
        for (const auto& [codigo, nome, valor] : produtos)
            linhas << QStringList{num(1), num(filial), num(codigo), txt(QString::fromUtf8(nome)), dec(valor)};
    g.inserir(QStringLiteral("EST_PROD_CPL"), QStringLiteral("CD_EMP, CD_FILIAL, CD_PROD, DS_PROD, QTDE_PONTO_FIDEL"), linhas);

    // Sales on both sides of 29/09/2009, one cancelled, one of another
    // customer, the others of the counter customers 1 and 2611.
    struct Venda {
        int filial, codigo;
        QDate dia;
        int ecf, cliente, status;
        QList<QPair<int, double>> itens;
    };
    const QList<Venda> vendas = {
        {12, 1, QDate(2008, 11, 5), 47, 1, 0, {{101, 12.34}, {102, 0.02}}},
        {12, 2, QDate(2009, 9, 28), 100, 2611, 0, {{103, 50.00}, {104, 20.00}}},
        {12, 3, QDate(2009, 9, 29), 101, 1, 0, {{101, 25.00}, {104, 10.00}, {106, 8.00}}},
        {12, 4, QDate(2010, 3, 15), 102, 1, 1, {{105, 30.00}}},
        {12, 5, QDate(2010, 4, 20), 103, 3001, 0, {{107, 12.00}}},
        {504, 6, QDate(2011, 1, 10), 200, 1, 0, {{105, 33.33}, {107, 16.00}, {108, 100.00}}},
        {504, 7, QDate(2011, 1, 10), 201, 2002, 0, {{103, 45.90}}},
        {504, 8, QDate(2012, 2, 2), 202, 2611, 0, {{101, 0.03}}},
    };
    QList<QStringList> itens;
    linhas.clear();
    // VLR_VD is the sum of the item values. Items are numbered from 1 within each sale, all with
    // quantity 1. Sale 3 gives items 1 to 3 and a total of 43.00, including product 106, which has
    // no product row.
    for (const Venda& v : vendas) {
        double total = 0;
        int item = 0;
        for (const auto& [produto, valor] : v.itens) {
            total += valor;
            itens << QStringList{num(1), num(v.filial), num(v.codigo), num(++item), num(produto), dec(1), dec(valor)};
        }
        linhas << QStringList{num(1), num(v.filial), num(v.codigo), num(v.cliente), data(v.dia), num(v.ecf), num(v.status), dec(total)};
    }
    g.inserir(QStringLiteral("PDV_VD"), QStringLiteral("CD_EMP, CD_FILIAL, CD_VD, CD_CLI, DT_VD, NR_ECF, ST_VD, VLR_VD"), linhas);
    g.inserir(QStringLiteral("PDV_VD_IT"), QStringLiteral("CD_EMP, CD_FILIAL, CD_VD, CD_IT, CD_PROD, QTDE, TOT_IT"), itens);

    // Agreement sales, for the 40-day rule of members moved between
    // agreements: dated from the day the database is made, so that the
    // rule reads the same whenever the demo is created.
    const QDate hoje = QDate::currentDate();
    g.inserir(QStringLiteral("RC_VD_CONV"), QStringLiteral("CD_EMP, CD_FILIAL, CD_VD, CD_CONV, CD_CLI, DT_VD, VLR_VD"),
              {{num(1), num(504), num(9001), num(20), num(1102), data(hoje.addDays(-10)), dec(87.40)},
               {num(1), num(504), num(9002), num(20), num(1103), data(hoje.addDays(-90)), dec(35.00)},
               {num(1), num(504), num(9003), num(10), num(1001), data(QDate(2011, 3, 15)), dec(54.10)}});

    // The version row passes a fixed date-time text straight to TextoSql instead of through data,
    // which writes only dates.
    g.inserir(QStringLiteral("DSYNC_CH_VERSION"), QStringLiteral("VERSION, DT_VERSION"),
              {{num(15), TextoSql(QStringLiteral("2024-05-20 08:00:00"))}});
}

// Writes the six database keys of the INI: SQLITE as the product, the bare database file name as
// the data file, an empty server, user and password, and Security 0. The && chain stops at the
// first write that fails and returns false.
bool escreverIni(const QString& ini)
{
    return GravarIni(Ini::SecaoBanco, Ini::Nome, QStringLiteral("SQLITE"), ini)
        && GravarIni(Ini::SecaoBanco, Ini::Servidor, QString(), ini)
        && GravarIni(Ini::SecaoBanco, Ini::ArquivoDados, Demo::ArquivoBanco, ini)
        && GravarIni(Ini::SecaoBanco, Ini::UserName, QString(), ini)
        && GravarIni(Ini::SecaoBanco, Ini::Password, QString(), ini)
        && GravarIni(Ini::SecaoBanco, Ini::Security, QStringLiteral("0"), ini);
}

// The shared configuration values that Conectar rewrites, put back after
// the demo's own connection.
struct ConfiguracaoGuardada {
    QByteArray kivoDir;
    // Kept apart from kivoDir so that a variable that was unset is unset again, instead of being
    // set to an empty value.
    bool tinhaKivoDir;
    QString arquivoIni, tipoBanco, servidor, arquivoDados, usuario, senha, stringConexao, formatoData;

    // The snapshot is taken at construction. The destructor puts back every field and KIVO_DIR
    // when the scope in CriarBancoDemo ends, on early returns as well as on success.
    ConfiguracaoGuardada()
    {
        const EstadoGlobal& g = Global();
        tinhaKivoDir = qEnvironmentVariableIsSet("KIVO_DIR");
        kivoDir = qgetenv("KIVO_DIR");
        arquivoIni = g.ArquivoIni;
        tipoBanco = g.TipoBanco;
        servidor = g.Servidor;
        arquivoDados = g.ArquivoDados;
        usuario = g.UsuarioBanco;
        senha = g.SenhaBanco;
        stringConexao = g.StringConexao;
        formatoData = g.FormatoData;
    }
    ~ConfiguracaoGuardada()
    {
        EstadoGlobal& g = Global();
        if (tinhaKivoDir)
            qputenv("KIVO_DIR", kivoDir);
        else
            qunsetenv("KIVO_DIR");
        g.ArquivoIni = arquivoIni;
        g.TipoBanco = tipoBanco;
        g.Servidor = servidor;
        g.ArquivoDados = arquivoDados;
        g.UsuarioBanco = usuario;
        g.SenhaBanco = senha;
        g.StringConexao = stringConexao;
        g.FormatoData = formatoData;
    }
};

// Always returns false, so callers can write return falhar(...). erro may be null, in which case
// it is left alone.
bool falhar(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
    return false;
}

} // namespace

// Search order: a non-empty KIVO_SCHEMA_DIR first, then the installed share folder next to the
// executable, then the compiled-in source folder.
QString PastaEsquemaDemo()
{
    const QString v = qEnvironmentVariable("KIVO_SCHEMA_DIR");
    if (!v.isEmpty())
        return v;
    // applicationDirPath needs an application object, so without one the installed folder is not
    // tried.
    if (QCoreApplication::instance()) {
        const QString instalada = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/importa-conveniado/schema"));
        // The installed folder counts only when it holds sqlite.sql. Its path is returned with the
        // .. step resolved.
        if (QFileInfo::exists(instalada + QStringLiteral("/sqlite.sql")))
            return QDir::cleanPath(instalada);
    }
    return QStringLiteral(KIVO_DIR_FONTES "/schema");
}

// Everything that can fail without side effects (empty name, schema, city list) is checked before
// an existing database is deleted. The INI is written before Conectar is called with KIVO_DIR
// pointing at the folder.
bool CriarBancoDemo(const QString& pasta, QString* erro, bool substituir, ResultadoDemo* resultado)
{
    QElapsedTimer relogio;
    // Started first, so milissegundos covers the checks, the schema load and the inserts.
    relogio.start();
    // A name made only of spaces is rejected like an empty one.
    if (pasta.trimmed().isEmpty())
        return falhar(erro, QStringLiteral("Informe a pasta do banco de demonstração."));
    QDir dir(pasta);
    // mkpath creates missing parent folders and succeeds when the folder already exists.
    if (!dir.mkpath(QStringLiteral(".")))
        return falhar(erro, QStringLiteral("Não foi possível criar a pasta %1.").arg(pasta));
    // Made absolute so the paths put in KIVO_DIR and in the result do not depend on the working
    // directory.
    dir.makeAbsolute();
    const QString banco = dir.absoluteFilePath(Demo::ArquivoBanco);
    const QString ini = dir.absoluteFilePath(Demo::ArquivoIni);

    const QString esquemas = PastaEsquemaDemo();
    const QString esquema = ArquivoEsquema(esquemas, QStringLiteral("SQLITE"));
    if (!QFileInfo::exists(esquema))
        return falhar(erro, QStringLiteral("Esquema do banco não encontrado: %1 (defina KIVO_SCHEMA_DIR).").arg(esquema));
    Cidades cidades;
    QString falha;
    // The city list sits under dados/ in the same schema folder, so both come from one place.
    if (!lerCidades(esquemas + QStringLiteral("/dados/cidades.csv"), &cidades, &falha))
        return falhar(erro, falha);

    if (QFileInfo::exists(banco)) {
        if (!substituir)
            return falhar(erro, QStringLiteral("Já existe um banco de demonstração em %1. Use --substituir para recriá-lo.").arg(banco));
        // The main file and the SQLite side files are each removed only when present. The first
        // removal that fails ends the run.
        for (const QString& sufixo : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
            if (QFileInfo::exists(banco + sufixo) && !QFile::remove(banco + sufixo))
                return falhar(erro, QStringLiteral("Não foi possível apagar %1.").arg(banco + sufixo));
        }
    }

    // A configuration that cannot be written would otherwise surface later
    // as a connection to an unknown product.
    if (!escreverIni(ini))
        return falhar(erro, QStringLiteral("Não foi possível gravar o arquivo de configuração %1.").arg(ini));
    {
        // Within this block the shared configuration and KIVO_DIR may change. The guard restores
        // them when the block is left by any return.
        ConfiguracaoGuardada guardada;
        qputenv("KIVO_DIR", QFile::encodeName(dir.absolutePath()));
        // conexao is declared after the guard, so it is destroyed first, and the configuration is
        // restored only after the connection object is gone.
        ConexaoBanco conexao;
        // Cleared so that a description read after a failure belongs to this connection.
        Err().limpar();
        if (!Conectar(conexao) || !conexao.estaAberta())
            return falhar(erro, QStringLiteral("Não foi possível abrir o banco %1: %2").arg(banco, Err().descricao));
        QString comando;
        // On failure comando holds the statement that was running, and it is added to the message.
        if (!CarregarEsquema(conexao, esquema, &comando)) {
            const QString texto = QStringLiteral("Falha ao criar as tabelas: %1\n%2").arg(Err().descricao, comando);
            conexao.fechar();
            return falhar(erro, texto);
        }
        Gravador gravador(conexao);
        // All demo rows go in one transaction, so a failure leaves only the empty tables.
        if (!conexao.iniciarTransacao())
            return falhar(erro, QStringLiteral("Falha ao iniciar a transação: %1").arg(Err().descricao));
        popular(gravador, cidades);
        // The commit is tried only when every statement succeeded. If the recorder is ok, the
        // failure is the commit's and is reported through Err; otherwise the recorder's text with
        // the SQL is used.
        if (!gravador.ok() || !conexao.confirmarTransacao()) {
            const QString texto = gravador.ok() ? Err().descricao : gravador.falha();
            conexao.desfazerTransacao();
            conexao.fechar();
            return falhar(erro, QStringLiteral("Falha ao gravar os dados de demonstração: %1").arg(texto));
        }
        conexao.fechar();
    }
    // Conectar has just scrambled the file; it is left plain, as an
    // administrator writes it, for the application to scramble.
    if (!escreverIni(ini))
        return falhar(erro, QStringLiteral("Não foi possível gravar o arquivo de configuração %1.").arg(ini));

    // resultado is optional; cidades is the number of cities read from the list.
    if (resultado) {
        resultado->arquivoBanco = banco;
        resultado->arquivoIni = ini;
        resultado->pastaEsquema = esquemas;
        resultado->cidades = int(cidades.linhas.size());
        resultado->milissegundos = relogio.elapsed();
    }
    return true;
}
