// Loyalty customer loads, full and partial layout: the customer found by
// card then CPF, updated or created with a new card of the scheme, every
// refusal in LogFidelidade.txt; lines committed in groups, a refused line
// undoing only its own writes.

#include "apoiotrabalhos.h"

#include "db/configuracao.h"
#include "db/estado.h"
#include "db/ini.h"
#include "db/logsistema.h"
#include "jobs/cartaofidelidade.h"
#include "jobs/importacao.h"
#include "support/bancoteste.h"
#include "support/operadorteste.h"
#include "support/ourosql.h"
#include "support/trabalhosqlserver.h"

#include <QDate>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

namespace {

enum Campo { Cartao = 0, Nome, Cpf, Classe, Endereco, Bairro, Cidade, Uf, Cep, Ddd, Tel, DddFax, Fax, Email, Sexo, Nasc };

// A full line that finds nobody and loads cleanly; each case changes what
// it is about.
QString LinhaCompleta(const QMap<int, QString>& trocas = {})
{
    QStringList c{QStringLiteral("9999999999999999999"), QStringLiteral("NOME TESTE"), QString(), QStringLiteral("ouro"),
                  QStringLiteral("RUA A, 10"), QStringLiteral("KOBRASOL"), QStringLiteral("SAO JOSE"), QStringLiteral("SC"),
                  QStringLiteral("88.100-000"), QStringLiteral(" 48 "), QStringLiteral("3333-4444"), QStringLiteral("47"),
                  QStringLiteral("3333-5555"), QStringLiteral(" x@y.com "), QStringLiteral("F"), QStringLiteral("20/05/1980")};
    for (auto i = trocas.begin(); i != trocas.end(); ++i)
        c[i.key()] = i.value();
    return c.join(u'#');
}

// The card of the scheme made from 9999999999999999999.
const QString NovoCartaoPadrao = QStringLiteral("6392739999999999992");

const QString CpfAna = QStringLiteral("11144477735");
const QString CpfBruno = QStringLiteral("52998224725");
const QString CpfCarla = QStringLiteral("39053344705");
const QString CpfDuplo = QStringLiteral("15350946056");
const QString CartaoAna = QStringLiteral("1111111111111111111");
const QString CartaoCarla = QStringLiteral("3333333333333333333");

QString Hoje()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

} // namespace

class TestCargaFidelidade : public QObject {
    Q_OBJECT

private:
    BancoTeste m_db;

    bool preparar(const QString& produto, bool comFlorianopolis = true)
    {
        if (!PrepararBancoTrabalho(m_db, produto))
            return false;
        return m_db.executar(QStringLiteral("INSERT INTO GLB_CID (CD_CID, DS_CID, UF) VALUES (8105, 'SAO JOSE', 'SC')"))
            && m_db.executar(QStringLiteral("INSERT INTO GLB_CID (CD_CID, DS_CID, UF) VALUES (8233, 'SAO JOSE', 'RS')"))
            && (!comFlorianopolis
                || m_db.executar(QStringLiteral("INSERT INTO GLB_CID (CD_CID, DS_CID, UF) VALUES (8327, 'FLORIANÓPOLIS', 'SC')")))
            && m_db.executar(QStringLiteral("INSERT INTO EST_PROD_PRECO_DESC_CLAS_CLIENTE (CD_PRECO_CLAS_CLIENTE, DS_PRECO_CLAS_CLIENTE) VALUES (5, 'OURO')"))
            && m_db.executar(QStringLiteral("INSERT INTO EST_PROD_PRECO_DESC_CLAS_CLIENTE (CD_PRECO_CLAS_CLIENTE, DS_PRECO_CLAS_CLIENTE) VALUES (7, 'PRATA')"));
    }

    // The customers the look-up cases meet: ANA holds a current card, BRUNO
    // no card, CARLA an old partner's number, and two share one CPF.
    bool clientesDasBuscas()
    {
        return cliente(100, QStringLiteral("ANA"), CpfAna) && cartao(100, CartaoAna, 11)
            && cliente(200, QStringLiteral("BRUNO"), CpfBruno) && cliente(300, QStringLiteral("CARLA"), CpfCarla, CartaoCarla)
            && cliente(400, QStringLiteral("DUDA"), CpfDuplo) && cliente(401, QStringLiteral("EDU"), CpfDuplo);
    }

    QString log() const { return CaminhoLog(m_db, ArquivosLog::Fidelidade); }

    bool cliente(qint64 codigo, const QString& nome, const QString& cpf, const QString& cartaoAntigo = QString())
    {
        return m_db.executar(
            QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, NR_CARTAO_ANTIGO, END_CLI, BAIRRO, CEP, "
                           "DDD_TEL, TEL, EMAIL, SEXO_CLI, DT_NASC, DATA_NASC, CD_CID) VALUES (1, %1, '%2', '%3', %4, "
                           "'RUA GUARDADA, 5', 'TRINDADE', '88036000', '11', '9999-0000', 'guardado@x.com', 0, "
                           "'1975-03-04', '1975-03-04', 8105)")
                .arg(codigo)
                .arg(nome, cpf, cartaoAntigo.isNull() ? QStringLiteral("NULL") : u'\'' + cartaoAntigo + u'\''));
    }

    bool cartao(qint64 codigo, const QString& numero, qint64 controle) { return InserirCartao(m_db, codigo, numero, controle); }

    // The lines as the file of one run of the load `tipo`.
    EntradaTrabalho entrada(TipoImportacao tipo, const QStringList& linhas, const OpcoesImportacao& opcoes = {})
    {
        return {tipo, PastaEntrada(m_db), {{QStringLiteral("clientes.txt"), linhas}}, opcoes};
    }

    void rodar(TipoImportacao tipo, const QStringList& linhas, EstadoExecucao& estado, PainelTeste& painel,
               bool validarCartao = false)
    {
        OpcoesImportacao opcoes;
        opcoes.validarCartaoExiste = validarCartao;
        RodarTrabalho(entrada(tipo, linhas, opcoes), painel, estado);
    }

    void rodar(const QStringList& linhas, bool validarCartao = false)
    {
        PainelTeste painel;
        EstadoExecucao estado;
        rodar(TipoImportacao::Fidelidade, linhas, estado, painel, validarCartao);
    }

    QVariant coluna(qint64 cliente, const QString& col)
    {
        return m_db.valor(QStringLiteral("SELECT %1 FROM RC_CLI WHERE CD_CLI = %2").arg(col).arg(cliente));
    }
    QString texto(qint64 cliente, const QString& col)
    {
        const QVariant v = coluna(cliente, col);
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    QString data(qint64 cliente, const QString& col)
    {
        const QVariant v = coluna(cliente, col);
        return v.isNull() ? QStringLiteral("<null>") : v.toString().left(10);
    }
    QStringList cartoes(qint64 cliente)
    {
        QStringList r;
        for (const QVariantList& l :
             m_db.linhas(QStringLiteral("SELECT NR_CARTAO FROM RC_CLI_FIDELI_CARTAO WHERE CD_CLI = %1 ORDER BY NR_CARTAO").arg(cliente)))
            r << l[0].toString();
        return r;
    }

private slots:
    void cleanup() { m_db.destruir(); }

    // A line that finds nobody creates the customer with the next code and
    // every column of the layout, and its card of the scheme.
    void clienteNovo_data() { AdicionarProdutos(); }
    void clienteNovo()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(cliente(500, QStringLiteral("OUTRO"), QStringLiteral("00000000000")));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar(TipoImportacao::Fidelidade,
              {LinhaCompleta({{Nome, QStringLiteral("  José da Silva ")}, {Cpf, QStringLiteral("111.444.777-35")}})}, estado,
              painel);

        const qint64 c = 501;
        QCOMPARE(texto(c, QStringLiteral("RZ_CLI")), QStringLiteral("Jose da Silva"));
        QCOMPARE(texto(c, QStringLiteral("NM_FANT")), QStringLiteral("Jose da Silva"));
        QCOMPARE(texto(c, QStringLiteral("CGC_CPF")), CpfAna);
        QCOMPARE(texto(c, QStringLiteral("CD_FILIAL")), QStringLiteral("1"));
        QCOMPARE(texto(c, QStringLiteral("INSC_MUNI")), QStringLiteral("ISENTO"));
        QCOMPARE(texto(c, QStringLiteral("CD_CID")), QStringLiteral("8105"));
        QCOMPARE(texto(c, QStringLiteral("CD_CID_COB")), QStringLiteral("8105"));
        QCOMPARE(texto(c, QStringLiteral("CEP")), QStringLiteral("88100000"));
        QCOMPARE(texto(c, QStringLiteral("CEP_COB")), QStringLiteral("88100000"));
        QCOMPARE(texto(c, QStringLiteral("DDD_TEL")), QStringLiteral("48"));
        QCOMPARE(texto(c, QStringLiteral("DDD_TEL_COB")), QStringLiteral("48"));
        QCOMPARE(texto(c, QStringLiteral("TEL")), QStringLiteral("3333-4444"));
        QCOMPARE(texto(c, QStringLiteral("DDD_FAX")), QStringLiteral("47"));
        QCOMPARE(texto(c, QStringLiteral("FAX_COB")), QStringLiteral("3333-5555"));
        QCOMPARE(texto(c, QStringLiteral("EMAIL")), QStringLiteral("x@y.com"));
        QCOMPARE(texto(c, QStringLiteral("EMAIL_COB")), QStringLiteral("x@y.com"));
        QCOMPARE(texto(c, QStringLiteral("END_CLI")), QStringLiteral("RUA A, 10"));
        QCOMPARE(texto(c, QStringLiteral("END_COB")), QStringLiteral("RUA A, 10"));
        QCOMPARE(texto(c, QStringLiteral("BAIRRO")), QStringLiteral("KOBRASOL"));
        QCOMPARE(texto(c, QStringLiteral("SEXO_CLI")), QStringLiteral("0"));
        QCOMPARE(data(c, QStringLiteral("DT_NASC")), QStringLiteral("1980-05-20"));
        QCOMPARE(data(c, QStringLiteral("DATA_NASC")), QStringLiteral("1980-05-20"));
        QCOMPARE(data(c, QStringLiteral("DT_CAD")), Hoje());
        QCOMPARE(texto(c, QStringLiteral("CD_TP_CLI")), QStringLiteral("2"));
        QCOMPARE(texto(c, QStringLiteral("CD_REGI")), QStringLiteral("1"));
        QCOMPARE(texto(c, QStringLiteral("CD_USU")), QStringLiteral("7"));
        QCOMPARE(texto(c, QStringLiteral("CD_PRECO_CLAS_CLIENTE")), QStringLiteral("5"));
        QCOMPARE(texto(c, QStringLiteral("NR_CARTAO_ANTIGO")), QStringLiteral("9999999999999999999"));
        QCOMPARE(texto(c, QStringLiteral("FLAG_CLIENTE_CREDIARIO")), QStringLiteral("1"));
        // Empty texts are left to the table's defaults.
        QCOMPARE(texto(c, QStringLiteral("CONTATO")), QStringLiteral("<null>"));
        QCOMPARE(texto(c, QStringLiteral("MATRICULA")), QStringLiteral("<null>"));

        const QList<QVariantList> c2 = m_db.linhas(QStringLiteral(
            "SELECT CD_EMP, CD_CLI, DT_CAD, CD_USU, NR_CARTAO, NR_CONTROLE_CARTAO FROM RC_CLI_FIDELI_CARTAO"));
        QCOMPARE(c2.size(), 1);
        QCOMPARE(c2[0][0].toInt(), 1);
        QCOMPARE(c2[0][1].toLongLong(), c);
        QCOMPARE(c2[0][2].toString().left(10), Hoje());
        QCOMPARE(c2[0][3].toInt(), 7);
        QCOMPARE(c2[0][4].toString(), NovoCartaoPadrao);
        QCOMPARE(c2[0][5].toLongLong(), 9999999999LL);
        QVERIFY(!QFile::exists(log()));
        QVERIFY(op.dialogos.isEmpty());
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
    }

    // The card field gives the digits looked up and kept as the partner's
    // number, and the card of the scheme made from them.
    void numeroDoCartao_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("digitos");
        QTest::addColumn<QString>("novo");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s 19 digitos", qPrintable(p)) << p << "9999999999999999999" << "9999999999999999999" << NovoCartaoPadrao;
            QTest::addRow("%s 21 digitos com 0627814", qPrintable(p))
                << p << "990627814123456789012" << "0627814123456789012" << "6392734123456789015";
            // The last 19 characters are taken before the blanks go.
            QTest::addRow("%s 0627814 e branco no fim", qPrintable(p))
                << p << "0627814123456789012 " << "627814123456789012" << "6392731234567890125";
            QTest::addRow("%s sem 0627814 usado inteiro", qPrintable(p))
                << p << "1234567890123456789" << "1234567890123456789" << "6392737890123456785";
        }
    }

    void numeroDoCartao()
    {
        QFETCH(QString, produto);
        QFETCH(QString, campo);
        QFETCH(QString, digitos);
        QFETCH(QString, novo);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        rodar({LinhaCompleta({{Cartao, campo}})});
        QCOMPARE(texto(1, QStringLiteral("NR_CARTAO_ANTIGO")), digitos);
        QCOMPARE(cartoes(1), QStringList{novo});
        // The same card again finds the customer through its old number:
        // updated, no second card.
        rodar({LinhaCompleta({{Cartao, campo}, {Nome, QStringLiteral("OUTRO NOME")}})});
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 1);
        QCOMPARE(texto(1, QStringLiteral("RZ_CLI")), QStringLiteral("OUTRO NOME"));
        QCOMPARE(cartoes(1), QStringList{novo});
    }

    // Blank lines, lines of pairs of blanks and lines whose first field is
    // no number are skipped without a word, and still counted; the log
    // has the exact bytes of the occurrences that follow them.
    void linhasIgnoradasELogExato_data() { AdicionarProdutos(); }
    void linhasIgnoradasELogExato()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(clientesDasBuscas());
        PainelTeste painel;
        EstadoExecucao estado;
        rodar(TipoImportacao::Fidelidade,
              {QStringLiteral("     "), QStringLiteral("    "), QStringLiteral("ABC#NOME#") + CpfBruno,
               QStringLiteral("#NOME#") + CpfBruno, LinhaCompleta({{Cidade, QStringLiteral("SÃO JOSÉ")}}), QString(),
               LinhaCompleta({{Cartao, CartaoAna}, {Cpf, CpfBruno}}),
               LinhaCompleta({{Cartao, QStringLiteral("  0627814  ")}, {Cpf, CpfDuplo}})},
              estado, painel);
        const QByteArray esperado =
            QByteArray("Linha\tNr. Cart\xe3o\tOcorr\xeancia\tNome do arquivo\r\n")
            + "00005\t9999999999999999999\tCidade n\xe3o encontrada no cadastro\tclientes.txt\r\n"
            + "00007\t1111111111111111111\tCPF 529982247-25 encontrado para o cliente de c\xf3" "digo-nome: 200-BRUNO"
              " e cart\xe3o v\xednculado ao cliente de c\xf3" "digo-nome: 100-ANA\tclientes.txt\r\n"
            + "00008\t0627814\tN\xfamero do cart\xe3o com menos de 16 d\xedgitos\tclientes.txt\r\n";
        QCOMPARE(LerBytes(log()), esperado);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 5);
        QCOMPARE(texto(200, QStringLiteral("RZ_CLI")), QStringLiteral("BRUNO"));
        QVERIFY(estado.GerouLog);
        QVERIFY(estado.GerouLogFidelidade);
        QVERIFY(op.dialogos.isEmpty());
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
        QCOMPARE(painel.linhas.mid(0, 4),
                 (QStringList{QStringLiteral("Linha: 03"), QStringLiteral("Linha: 04"), QStringLiteral("Linha: 05"),
                              QStringLiteral("Linha: 07")}));
        QCOMPARE(painel.maximos, QList<qint64>{8});
    }

    // A line past the length limit is an occurrence of its own, without a
    // card, and the run goes on.
    void linhaLonga_data() { AdicionarProdutos(); }
    void linhaLonga()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        PainelTeste painel;
        EstadoExecucao estado;
        rodar(TipoImportacao::Fidelidade,
              {QStringLiteral("1234567890123456789#") + QString(1100000, u'X'), LinhaCompleta()}, estado, painel);
        QCOMPARE(LinhasLog(log()),
                 QStringList{QStringLiteral("00001\t\tLinha com mais de 1048576 caracteres: não importada\tclientes.txt")});
        QCOMPARE(texto(1, QStringLiteral("NR_CARTAO_ANTIGO")), QStringLiteral("9999999999999999999"));
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
    }

    // In lines committed together, a line too long to read is in the group
    // like any other: when a later line stops the run, the lines before
    // that one stay committed, and so does the long line's occurrence.
    void linhaLongaAntesDeUmaParada_data() { AdicionarProdutos(); }
    void linhaLongaAntesDeUmaParada()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        PainelTeste painel;
        EstadoExecucao estado;
        rodar(TipoImportacao::Fidelidade,
              {LinhaCompleta(), QStringLiteral("1234567890123456789#") + QString(1100000, u'X'),
               LinhaCompleta().section(u'#', 0, 14)},
              estado, painel);
        QCOMPARE(op.dialogos.size(), 1);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 1);
        QCOMPARE(LinhasLog(log()),
                 QStringList{QStringLiteral("00002\t\tLinha com mais de 1048576 caracteres: não importada\tclientes.txt")});
        QVERIFY(estado.GerouLogFidelidade);
    }

    // A file saved as UTF-8 is read as UTF-8: the accents are folded as
    // those of a Windows-1252 file are, instead of arriving as "JOSÃ‰".
    void arquivoUtf8_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QByteArray>("nome");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s utf-8", qPrintable(p)) << p << QByteArray("JOS\xC3\x89 A\xC3\x87\xC3\x83O");
            QTest::addRow("%s windows-1252", qPrintable(p)) << p << QByteArray("JOS\xC9 A\xC7\xC3O");
        }
    }
    void arquivoUtf8()
    {
        QFETCH(QString, produto);
        QFETCH(QByteArray, nome);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        const QStringList campos = LinhaCompleta().split(u'#');
        QByteArray linha = campos[0].toLatin1() + '#' + nome;
        for (qsizetype i = 2; i < campos.size(); ++i)
            linha += '#' + campos[i].toLatin1();
        GravarBytes(PastaEntrada(m_db), QStringLiteral("clientes.txt"), linha + "\r\n");
        OpcoesImportacao opcoes;
        opcoes.pasta = PastaEntrada(m_db);
        opcoes.arquivos = QStringList{QStringLiteral("clientes.txt")};
        PainelTeste painel;
        EstadoExecucao estado;
        CriarTrabalho(TipoImportacao::Fidelidade)->executar(opcoes, estado, painel);
        QVERIFY(op.dialogos.isEmpty());
        QCOMPARE(texto(1, QStringLiteral("RZ_CLI")), QStringLiteral("JOSE ACAO"));
    }

    // A line too short for its layout whose first field is a number stops
    // the run through the error dialog; earlier lines stay, later ones are
    // not read.
    void linhaCurtaParaORun_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("curta");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s completa com 15 campos", qPrintable(p))
                << p << int(TipoImportacao::Fidelidade) << LinhaCompleta().section(u'#', 0, 14);
            QTest::addRow("%s parcial com 3 campos", qPrintable(p))
                << p << int(TipoImportacao::FidelidadeParcial) << QStringLiteral("8888#NOME#") + CpfBruno;
            // A partial file given to the full load.
            QTest::addRow("%s completa com linha parcial", qPrintable(p))
                << p << int(TipoImportacao::Fidelidade) << QStringLiteral("8888#NOME#%1#ouro").arg(CpfBruno);
        }
    }

    void linhaCurtaParaORun()
    {
        QFETCH(QString, produto);
        QFETCH(int, tipo);
        QFETCH(QString, curta);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        PainelTeste painel;
        EstadoExecucao estado;
        const QString boa = tipo == int(TipoImportacao::Fidelidade) ? LinhaCompleta()
                                                                     : QStringLiteral("9999999999999999999#NOME TESTE##ouro");
        const QString depois = QStringLiteral("7777777777777777777") + boa.mid(19);
        rodar(TipoImportacao(tipo), {boa, curta, depois}, estado, painel);
        QCOMPARE(op.dialogos.size(), 1);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 1);
        QCOMPARE(texto(1, QStringLiteral("NR_CARTAO_ANTIGO")), QStringLiteral("9999999999999999999"));
        QCOMPARE(cartoes(1), QStringList{NovoCartaoPadrao});
        QVERIFY(!painel.infos.contains(QStringLiteral("Processo concluído.")));
        QVERIFY(!QFile::exists(log()));
        QVERIFY(!Global().Conexao.emTransacao());
    }

    // The CPF digits padded to eleven and checked in their formatted form;
    // a CPF that fails is stored as eleven zeros and not looked up.
    void cpf_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("gravado");
        QTest::addColumn<int>("cliente"); // who the line updates (0: a new one)
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s formatado", qPrintable(p)) << p << "529.982.247-25" << CpfBruno << 200;
            QTest::addRow("%s so digitos", qPrintable(p)) << p << CpfBruno << CpfBruno << 200;
            QTest::addRow("%s quatro digitos", qPrintable(p)) << p << "1234" << "00000000000" << 0;
            QTest::addRow("%s digito errado", qPrintable(p)) << p << "52998224726" << "00000000000" << 0;
            QTest::addRow("%s vazio", qPrintable(p)) << p << "" << "00000000000" << 0;
        }
    }

    void cpf()
    {
        QFETCH(QString, produto);
        QFETCH(QString, campo);
        QFETCH(QString, gravado);
        QFETCH(int, cliente);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(this->cliente(200, QStringLiteral("BRUNO"), CpfBruno));
        // Customers whose stored CPF is eleven zeros are never adopted.
        QVERIFY(this->cliente(210, QStringLiteral("ZERO"), QStringLiteral("00000000000")));
        rodar({LinhaCompleta({{Cpf, campo}})});
        const qint64 c = cliente ? cliente : 211;
        QCOMPARE(texto(c, QStringLiteral("RZ_CLI")), QStringLiteral("NOME TESTE"));
        QCOMPARE(texto(c, QStringLiteral("CGC_CPF")), gravado);
        QCOMPARE(cartoes(c), QStringList{NovoCartaoPadrao});
        QCOMPARE(texto(210, QStringLiteral("RZ_CLI")), QStringLiteral("ZERO"));
        QVERIFY(!QFile::exists(log()));
        QVERIFY(op.dialogos.isEmpty());
    }

    // Class, sex and birth date as the customer gets them, on insert and on
    // update.
    void classeSexoNascimento_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<bool>("existente");
        QTest::addColumn<QString>("classe");
        QTest::addColumn<QString>("sexo");
        QTest::addColumn<QString>("nascimento");
        QTest::addColumn<QString>("codigoClasse");
        QTest::addColumn<QString>("codigoSexo");
        QTest::addColumn<QString>("dataGravada");
        for (const QString& p : ProdutosTeste()) {
            for (const bool existente : {false, true}) {
                const char* q = existente ? "alteracao" : "insercao";
                const auto linha = [&](const char* nome, const char* classe, const char* sexo, const char* nasc,
                                       const char* codigo, const char* codSexo, const char* gravada) {
                    QTest::addRow("%s %s %s", qPrintable(p), q, nome)
                        << p << existente << QString::fromUtf8(classe) << QString::fromUtf8(sexo) << QString::fromUtf8(nasc)
                        << QString::fromUtf8(codigo) << QString::fromUtf8(codSexo) << QString::fromUtf8(gravada);
                };
                linha("classe achada sem caixa", " Prata ", "F", "20/05/1980", "7", "0", "1980-05-20");
                linha("classe a", "a", "f", "1/2/1990", "1", "1", "1990-02-01");
                linha("classe outro texto", "DIAMANTE", "M", "29/02/2000", "2", "1", "2000-02-29");
                // A date that is none is no birth date: left to the default
                // on insert, and the stored one kept on update.
                const char* semData = existente ? "1975-03-04" : "<null>";
                linha("classe vazia", "", "", "31/02/1980", "2", "1", semData);
                linha("sexo com brancos", "ouro", " F ", "ontem", "5", "0", semData);
                linha("nascimento vazio", "ouro", "F", "", "5", "0", semData);
                // Two-digit years as Windows reads them.
                linha("ano de dois digitos", "ouro", "F", "30/11/92", "5", "0", "1992-11-30");
                linha("ano 29 de dois digitos", "ouro", "F", "01/01/29", "5", "0", "2029-01-01");
                linha("ano 30 de dois digitos", "ouro", "F", "1/2/30", "5", "0", "1930-02-01");
                linha("dois digitos impossivel", "ouro", "F", "31/02/85", "5", "0", semData);
            }
        }
    }

    void classeSexoNascimento()
    {
        QFETCH(QString, produto);
        QFETCH(bool, existente);
        QFETCH(QString, classe);
        QFETCH(QString, sexo);
        QFETCH(QString, nascimento);
        QFETCH(QString, codigoClasse);
        QFETCH(QString, codigoSexo);
        QFETCH(QString, dataGravada);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        if (existente)
            QVERIFY(cliente(1, QStringLiteral("ANTIGO"), QString(), QStringLiteral("9999999999999999999")));
        rodar({LinhaCompleta({{Classe, classe}, {Sexo, sexo}, {Nasc, nascimento}})});
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 1);
        QCOMPARE(texto(1, QStringLiteral("RZ_CLI")), QStringLiteral("NOME TESTE"));
        QCOMPARE(texto(1, QStringLiteral("CD_PRECO_CLAS_CLIENTE")), codigoClasse);
        QCOMPARE(texto(1, QStringLiteral("SEXO_CLI")), codigoSexo);
        QCOMPARE(data(1, QStringLiteral("DT_NASC")), dataGravada);
        QCOMPARE(data(1, QStringLiteral("DATA_NASC")), dataGravada);
        if (existente)
            QCOMPARE(data(1, QStringLiteral("DT_ULT_ALT")), Hoje());
    }

    // An update never turns a stored value into a placeholder: an empty or
    // failing CPF (the eleven zeros), an empty name and a birth date that
    // is no date leave what the customer has. A value the line does carry
    // replaces the stored one as before.
    void placeholderNaoSobrescreve_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<QString>("nascimento");
        QTest::addColumn<QStringList>("esperado"); // RZ_CLI, NM_FANT, CGC_CPF, DT_NASC
        const QString antigo = QStringLiteral("ANTIGO");
        const QString fantasia = QStringLiteral("ANTIGO FANTASIA");
        for (const QString& p : ProdutosTeste()) {
            for (const int tipo : {int(TipoImportacao::Fidelidade), int(TipoImportacao::FidelidadeParcial)}) {
                const bool completo = tipo == int(TipoImportacao::Fidelidade);
                const auto caso = [&](const char* nome, const QString& n, const QString& c, const QString& d,
                                      const QStringList& esperado) {
                    QTest::addRow("%s %s %s", qPrintable(p), completo ? "completa" : "parcial", nome)
                        << p << tipo << n << c << d << esperado;
                };
                // The partial layout has no birth date and never writes one.
                const QString nascimentoNovo = completo ? QStringLiteral("1980-05-20") : QStringLiteral("1975-03-04");
                caso("tudo informado", QStringLiteral("NOVO NOME"), CpfBruno, QStringLiteral("20/05/1980"),
                     {QStringLiteral("NOVO NOME"), QStringLiteral("NOVO NOME"), CpfBruno, nascimentoNovo});
                caso("cpf vazio", QStringLiteral("NOVO NOME"), QString(), QStringLiteral("20/05/1980"),
                     {QStringLiteral("NOVO NOME"), QStringLiteral("NOVO NOME"), CpfCarla, nascimentoNovo});
                caso("cpf curto", QStringLiteral("NOVO NOME"), QStringLiteral("1234"), QStringLiteral("20/05/1980"),
                     {QStringLiteral("NOVO NOME"), QStringLiteral("NOVO NOME"), CpfCarla, nascimentoNovo});
                caso("cpf com digito errado", QStringLiteral("NOVO NOME"), QStringLiteral("529.982.247-26"),
                     QStringLiteral("20/05/1980"), {QStringLiteral("NOVO NOME"), QStringLiteral("NOVO NOME"), CpfCarla, nascimentoNovo});
                caso("nome vazio", QString(), CpfBruno, QStringLiteral("20/05/1980"), {antigo, fantasia, CpfBruno, nascimentoNovo});
                caso("nome so de sinais", QStringLiteral(" ' - "), CpfBruno, QStringLiteral("20/05/1980"),
                     {antigo, fantasia, CpfBruno, nascimentoNovo});
                if (completo) {
                    caso("nascimento vazio", QStringLiteral("NOVO NOME"), CpfBruno, QString(),
                         {QStringLiteral("NOVO NOME"), QStringLiteral("NOVO NOME"), CpfBruno, QStringLiteral("1975-03-04")});
                    caso("nascimento impossivel", QStringLiteral("NOVO NOME"), CpfBruno, QStringLiteral("31/02/1985"),
                         {QStringLiteral("NOVO NOME"), QStringLiteral("NOVO NOME"), CpfBruno, QStringLiteral("1975-03-04")});
                }
                caso("nada informado", QString(), QString(), QString(), {antigo, fantasia, CpfCarla, QStringLiteral("1975-03-04")});
            }
        }
    }

    void placeholderNaoSobrescreve()
    {
        QFETCH(QString, produto);
        QFETCH(int, tipo);
        QFETCH(QString, nome);
        QFETCH(QString, cpf);
        QFETCH(QString, nascimento);
        QFETCH(QStringList, esperado);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(cliente(1, QStringLiteral("ANTIGO"), CpfCarla, QStringLiteral("9999999999999999999")));
        QVERIFY(m_db.executar(QStringLiteral("UPDATE RC_CLI SET NM_FANT = 'ANTIGO FANTASIA', CD_PRECO_CLAS_CLIENTE = 7")));
        const QString linha = tipo == int(TipoImportacao::Fidelidade)
            ? LinhaCompleta({{Nome, nome}, {Cpf, cpf}, {Nasc, nascimento}})
            : QStringLiteral("9999999999999999999#%1#%2#ouro").arg(nome, cpf);
        PainelTeste painel;
        EstadoExecucao estado;
        rodar(TipoImportacao(tipo), {linha}, estado, painel);
        QVERIFY(!QFile::exists(log()));
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 1);
        QCOMPARE((QStringList{texto(1, QStringLiteral("RZ_CLI")), texto(1, QStringLiteral("NM_FANT")),
                              texto(1, QStringLiteral("CGC_CPF")), data(1, QStringLiteral("DT_NASC"))}),
                 esperado);
        QCOMPARE(data(1, QStringLiteral("DATA_NASC")), esperado[3]);
        // The rest of the update went through.
        QCOMPARE(texto(1, QStringLiteral("CD_PRECO_CLAS_CLIENTE")), QStringLiteral("5"));
        QCOMPARE(data(1, QStringLiteral("DT_ULT_ALT")), Hoje());
        QVERIFY(op.dialogos.isEmpty());
    }

    // A card field whose digits cannot make a card of the scheme (fewer
    // than 16 once the "0627814" rule is applied) is refused with a text of
    // its own: no customer is created or updated, and two such lines no
    // longer share one short card number. 16 digits are enough.
    void cartaoCurto_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<int>("tipo");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s completa", qPrintable(p)) << p << int(TipoImportacao::Fidelidade);
            QTest::addRow("%s parcial", qPrintable(p)) << p << int(TipoImportacao::FidelidadeParcial);
        }
    }

    void cartaoCurto()
    {
        QFETCH(QString, produto);
        QFETCH(int, tipo);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        // A customer who holds one of the short numbers as an old card.
        QVERIFY(cliente(1, QStringLiteral("ANTIGO"), QString(), QStringLiteral("12345")));
        const auto linha = [&](const QString& cartao, const QString& nome) {
            return tipo == int(TipoImportacao::Fidelidade) ? LinhaCompleta({{Cartao, cartao}, {Nome, nome}})
                                                           : cartao + u'#' + nome + QStringLiteral("##ouro");
        };
        PainelTeste painel;
        EstadoExecucao estado;
        rodar(TipoImportacao(tipo),
              {linha(QStringLiteral("12345"), QStringLiteral("UM")), linha(QStringLiteral("123456789012345"), QStringLiteral("DOIS")),
               linha(QStringLiteral("99990627814123"), QStringLiteral("TRES")),
               linha(QStringLiteral("1234567890123456"), QStringLiteral("QUATRO"))},
              estado, painel);
        const QString texto = QStringLiteral("Número do cartão com menos de 16 dígitos");
        QCOMPARE(LinhasLog(log()),
                 (QStringList{QStringLiteral("00001\t12345\t") + texto + QStringLiteral("\tclientes.txt"),
                              QStringLiteral("00002\t123456789012345\t") + texto + QStringLiteral("\tclientes.txt"),
                              QStringLiteral("00003\t99990627814123\t") + texto + QStringLiteral("\tclientes.txt")}));
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 2);
        QCOMPARE(this->texto(1, QStringLiteral("RZ_CLI")), QStringLiteral("ANTIGO"));
        QCOMPARE(this->texto(2, QStringLiteral("RZ_CLI")), QStringLiteral("QUATRO"));
        // The control part is there; the card has no suffix.
        const QStringList novo = cartoes(2);
        QCOMPARE(novo.size(), 1);
        QVERIFY2(novo[0].startsWith(QStringLiteral("6392737890123456")) && novo[0].size() == 17, qPrintable(novo[0]));
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_FIDELI_CARTAO")), 1);
        QVERIFY(op.dialogos.isEmpty());
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
    }

    // Who the line reaches through card and CPF, and every refusal.
    void buscas_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("cartao");
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<bool>("validar");
        QTest::addColumn<int>("cliente");   // updated or created; 0: nothing written
        QTest::addColumn<bool>("novoCartao");
        QTest::addColumn<QString>("ocorrencia");
        for (const QString& p : ProdutosTeste()) {
            const auto linha = [&](const char* nome, const QString& cartao, const QString& cpf, bool validar, int cliente,
                                   bool novo, const QString& ocorrencia) {
                QTest::addRow("%s %s", qPrintable(p), nome) << p << cartao << cpf << validar << cliente << novo << ocorrencia;
            };
            const QString nada = QStringLiteral("9999999999999999999");
            linha("ninguem: cliente novo", nada, QString(), false, 402, true, QString());
            linha("cartao e cpf do mesmo", CartaoAna, CpfAna, false, 100, false, QString());
            linha("cartao sem cpf", CartaoAna, QString(), false, 100, false, QString());
            linha("numero antigo e cpf do mesmo", CartaoCarla, CpfCarla, false, 300, false, QString());
            linha("adocao pelo cpf", nada, CpfBruno, false, 200, true, QString());
            linha("cartao de um, cpf de outro sem cartao", CartaoAna, CpfBruno, false, 0, false,
                  QStringLiteral("CPF 529982247-25 encontrado para o cliente de código-nome: 200-BRUNO e cartão vínculado ao "
                                 "cliente de código-nome: 100-ANA"));
            linha("cartao de um, cpf de outro com numero antigo", CartaoAna, CpfCarla, false, 0, false,
                  QStringLiteral("CPF 390533447-05 encontrado para o cliente de código-nome: 300-CARLA cujo cartão é "
                                 "diferente do arquivo. Cartão antigo: 3333333333333333333. Cartão novo: "));
            linha("sem cartao, cpf de quem tem cartao", nada, CpfAna, false, 0, false,
                  QStringLiteral("CPF 111444777-35 encontrado para o cliente de código-nome: 100-ANA cujo cartão é "
                                 "diferente do arquivo. Cartão antigo: . Cartão novo: 1111111111111111111"));
            linha("cartao achado, cpf de dois", CartaoAna, CpfDuplo, false, 0, false,
                  QStringLiteral("2 Clientes encontrados com o CPF: 153509460-56 no gestão"));
            linha("sem cartao, cpf de dois", nada, CpfDuplo, false, 0, false,
                  QStringLiteral("Cartão não encontrado e CPF encontrado para mais de um cliente no gestão"));
            linha("validar: cartao nao existe", nada, QString(), true, 0, false,
                  QStringLiteral("Cartão fidelidade não encontrado no gestão"));
            linha("validar: nem pelo cpf", nada, CpfBruno, true, 0, false,
                  QStringLiteral("Cartão fidelidade não encontrado no gestão"));
            linha("validar: cartao existe", CartaoAna, CpfAna, true, 100, false, QString());
        }
    }

    void buscas()
    {
        QFETCH(QString, produto);
        QFETCH(QString, cartao);
        QFETCH(QString, cpf);
        QFETCH(bool, validar);
        QFETCH(int, cliente);
        QFETCH(bool, novoCartao);
        QFETCH(QString, ocorrencia);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(clientesDasBuscas());
        const QStringList antes = cartoes(cliente);
        rodar({LinhaCompleta({{Cartao, cartao}, {Cpf, cpf}})}, validar);
        if (ocorrencia.isEmpty()) {
            QVERIFY(!QFile::exists(log()));
            QCOMPARE(texto(cliente, QStringLiteral("RZ_CLI")), QStringLiteral("NOME TESTE"));
            QCOMPARE(texto(cliente, QStringLiteral("NR_CARTAO_ANTIGO")), cartao);
            QStringList esperados = antes;
            if (novoCartao)
                esperados << NovoCartaoPadrao;
            esperados.sort();
            QCOMPARE(cartoes(cliente), esperados);
        } else {
            QCOMPARE(LinhasLog(log()), QStringList{QStringLiteral("00001\t") + cartao + u'\t' + ocorrencia
                                                   + QStringLiteral("\tclientes.txt")});
            QCOMPARE(m_db.contar(QStringLiteral("RC_CLI"), QStringLiteral("RZ_CLI = 'NOME TESTE'")), 0);
            QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 5);
            QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_FIDELI_CARTAO")), 1);
        }
        QVERIFY(op.dialogos.isEmpty());
    }

    // A city spelt otherwise than GLB_CID, or in another state: refused,
    // nothing written, update or not. Letter case does not matter.
    void cidade_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("cidade");
        QTest::addColumn<QString>("uf");
        QTest::addColumn<QString>("codigo"); // empty: refused
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s achada", qPrintable(p)) << p << "SAO JOSE" << "SC" << "8105";
            QTest::addRow("%s outro estado", qPrintable(p)) << p << "SAO JOSE" << "RS" << "8233";
            QTest::addRow("%s caixa baixa", qPrintable(p)) << p << "sao jose" << "sc" << "8105";
            QTest::addRow("%s com acento", qPrintable(p)) << p << "SÃO JOSÉ" << "SC" << "";
            QTest::addRow("%s estado errado", qPrintable(p)) << p << "SAO JOSE" << "PR" << "";
            QTest::addRow("%s vazia", qPrintable(p)) << p << "" << "" << "";
        }
    }

    void cidade()
    {
        QFETCH(QString, produto);
        QFETCH(QString, cidade);
        QFETCH(QString, uf);
        QFETCH(QString, codigo);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(clientesDasBuscas());
        rodar({LinhaCompleta({{Cidade, cidade}, {Uf, uf}}), LinhaCompleta({{Cartao, CartaoAna}, {Cidade, cidade}, {Uf, uf}})});
        if (codigo.isEmpty()) {
            QCOMPARE(LinhasLog(log()),
                     (QStringList{QStringLiteral("00001\t9999999999999999999\tCidade não encontrada no cadastro\tclientes.txt"),
                                  QStringLiteral("00002\t1111111111111111111\tCidade não encontrada no cadastro\tclientes.txt")}));
            QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 5);
            QCOMPARE(texto(100, QStringLiteral("RZ_CLI")), QStringLiteral("ANA"));
        } else {
            QVERIFY(!QFile::exists(log()));
            QCOMPARE(texto(402, QStringLiteral("CD_CID")), codigo);
            QCOMPARE(texto(100, QStringLiteral("CD_CID")), codigo);
            QCOMPARE(texto(100, QStringLiteral("CD_CID_COB")), codigo);
        }
    }

    // The new card cannot be written (its number is taken): the customer
    // write of the same line is undone too, the log shows the new number,
    // and the run goes on.
    void cartaoNovoRecusado_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<bool>("adocao");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s cliente novo", qPrintable(p)) << p << false;
            QTest::addRow("%s adocao pelo cpf", qPrintable(p)) << p << true;
        }
    }

    void cartaoNovoRecusado()
    {
        QFETCH(QString, produto);
        QFETCH(bool, adocao);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(clientesDasBuscas());
        QVERIFY(cartao(401, NovoCartaoPadrao, 9999999999LL));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar(TipoImportacao::Fidelidade,
              {LinhaCompleta({{Cpf, adocao ? CpfBruno : QString()}}),
               LinhaCompleta({{Cartao, QStringLiteral("1234567890123456789")}, {Nome, QStringLiteral("SEGUINTE")}})},
              estado, painel);
        QCOMPARE(LinhasLog(log()), QStringList{QStringLiteral("00001\t") + NovoCartaoPadrao
                                               + QStringLiteral("\tErro ao gravar o novo numero do cartão do cliente\tclientes.txt")});
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI"), QStringLiteral("RZ_CLI = 'NOME TESTE'")), 0);
        QCOMPARE(texto(200, QStringLiteral("RZ_CLI")), QStringLiteral("BRUNO"));
        QCOMPARE(texto(200, QStringLiteral("NR_CARTAO_ANTIGO")), QStringLiteral("<null>"));
        QCOMPARE(cartoes(200), QStringList());
        // The failed line's code was never kept, so the next line takes it.
        QCOMPARE(texto(402, QStringLiteral("RZ_CLI")), QStringLiteral("SEGUINTE"));
        QCOMPARE(cartoes(402), QStringList{QStringLiteral("6392737890123456785")});
        QVERIFY(op.dialogos.isEmpty());
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
    }

    // The occurrence log cannot be written while the line's transaction is
    // open (its customer inserted, its card refused): the run stops, that
    // customer is rolled back and the earlier line stays.
    void logQueFalhaComTransacaoAberta_data() { AdicionarProdutos(); }
    void logQueFalhaComTransacaoAberta()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(cartao(900, NovoCartaoPadrao, 9999999999LL));
        QVERIFY(QFile::link(QStringLiteral("/nao-existe-kivo/pasta/log.txt"), log()));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar(TipoImportacao::Fidelidade,
              {LinhaCompleta({{Cartao, QStringLiteral("1234567890123456789")}, {Nome, QStringLiteral("PRIMEIRO")}}),
               LinhaCompleta(), LinhaCompleta({{Cartao, QStringLiteral("7777777777777777777")}})},
              estado, painel);
        QCOMPARE(op.dialogos.size(), 1);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 1);
        QCOMPARE(texto(1, QStringLiteral("RZ_CLI")), QStringLiteral("PRIMEIRO"));
        QCOMPARE(cartoes(1), QStringList{QStringLiteral("6392737890123456785")});
        QVERIFY(!Global().Conexao.emTransacao());
        QVERIFY(!painel.infos.contains(QStringLiteral("Processo concluído.")));
    }

    // Writes the database refuses: the update asks the operator (who
    // cancels here) and logs "Erro ao alterar o cliente", the insert logs
    // "Erro ao gravar o cliente"; nothing of the line stays and the run goes
    // on.
    void gravacaoRecusada_data() { AdicionarProdutos(); }
    void gravacaoRecusada()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(clientesDasBuscas());
        QVERIFY(m_db.executar(QStringLiteral("ALTER TABLE RC_CLI DROP COLUMN FLAG_CLIENTE_CREDIARIO")));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar(TipoImportacao::Fidelidade,
              {LinhaCompleta({{Cartao, CartaoAna}}), LinhaCompleta(), LinhaCompleta({{Cpf, CpfBruno}})}, estado, painel);
        QCOMPARE(LinhasLog(log()),
                 (QStringList{QStringLiteral("00001\t1111111111111111111\tErro ao alterar o cliente\tclientes.txt"),
                              QStringLiteral("00002\t9999999999999999999\tErro ao gravar o cliente\tclientes.txt"),
                              QStringLiteral("00003\t9999999999999999999\tErro ao alterar o cliente\tclientes.txt")}));
        QCOMPARE(op.dialogos.size(), 2);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 5);
        QCOMPARE(texto(100, QStringLiteral("RZ_CLI")), QStringLiteral("ANA"));
        QCOMPARE(cartoes(200), QStringList());
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
        QVERIFY(!Global().Conexao.emTransacao());
    }

    // An empty telephone: stored as an empty text on update, left to the
    // table's default on insert. Apostrophes: folded out of the name, kept
    // in the address.
    void telefoneVazioEApostrofos_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<bool>("existente");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s insercao", qPrintable(p)) << p << false;
            QTest::addRow("%s alteracao", qPrintable(p)) << p << true;
        }
    }

    void telefoneVazioEApostrofos()
    {
        QFETCH(QString, produto);
        QFETCH(bool, existente);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        if (existente)
            QVERIFY(cliente(1, QStringLiteral("ANTIGO"), QString(), QStringLiteral("9999999999999999999")));
        rodar({LinhaCompleta({{Tel, QString()}, {Nome, QStringLiteral("JOANA D'ARC")},
                              {Endereco, QStringLiteral("RUA D'ÁGUA, 1")}, {Bairro, QStringLiteral("SANT'ANA")}})});
        const QString vazio = existente ? QString() : QStringLiteral("<null>");
        QCOMPARE(texto(1, QStringLiteral("TEL")), vazio);
        QCOMPARE(texto(1, QStringLiteral("TEL_COB")), vazio);
        QCOMPARE(texto(1, QStringLiteral("DDD_TEL")), QStringLiteral("48"));
        QCOMPARE(texto(1, QStringLiteral("RZ_CLI")), QStringLiteral("JOANA D ARC"));
        QCOMPARE(texto(1, QStringLiteral("END_CLI")), QStringLiteral("RUA D'ÁGUA, 1"));
        QCOMPARE(texto(1, QStringLiteral("END_COB")), QStringLiteral("RUA D'ÁGUA, 1"));
        QCOMPARE(texto(1, QStringLiteral("BAIRRO")), QStringLiteral("SANT'ANA"));
        // The update is the line's last statement; the quote went doubled.
        if (existente)
            QVERIFY2(Global().UltimoSql.contains(QStringLiteral("'RUA D''ÁGUA, 1'")), qPrintable(Global().UltimoSql));
        QVERIFY(op.dialogos.isEmpty());
    }

    // The partial layout creates a customer with the fixed values; columns
    // it has no value for take the table's defaults; fields after the
    // fourth are not read.
    void parcialClienteNovo_data() { AdicionarProdutos(); }
    void parcialClienteNovo()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        PainelTeste painel;
        EstadoExecucao estado;
        rodar(TipoImportacao::FidelidadeParcial,
              {QStringLiteral("9999999999999999999#Maria D'Ávila#111.444.777-35#a"),
               QStringLiteral("1234567890123456789#PEDRO#%1#prata#RUA IGNORADA#BAIRRO#SAO JOSE#SC").arg(CpfBruno)},
              estado, painel);
        QVERIFY(!QFile::exists(log()));
        QCOMPARE(texto(1, QStringLiteral("RZ_CLI")), QStringLiteral("Maria D Avila"));
        QCOMPARE(texto(1, QStringLiteral("CGC_CPF")), CpfAna);
        QCOMPARE(texto(1, QStringLiteral("CD_PRECO_CLAS_CLIENTE")), QStringLiteral("1"));
        QCOMPARE(texto(2, QStringLiteral("CD_PRECO_CLAS_CLIENTE")), QStringLiteral("7"));
        for (const qint64 c : {1, 2}) {
            QCOMPARE(texto(c, QStringLiteral("CEP")), QStringLiteral("88000-000"));
            QCOMPARE(texto(c, QStringLiteral("CEP_COB")), QStringLiteral("88000-000"));
            QCOMPARE(texto(c, QStringLiteral("BAIRRO")), QStringLiteral("CENTRO"));
            QCOMPARE(texto(c, QStringLiteral("BAIRRO_COB")), QStringLiteral("CENTRO"));
            QCOMPARE(texto(c, QStringLiteral("CD_CID")), QStringLiteral("8327"));
            QCOMPARE(texto(c, QStringLiteral("DDD_TEL")), QStringLiteral("48"));
            QCOMPARE(texto(c, QStringLiteral("DDD_FAX_COB")), QStringLiteral("48"));
            QCOMPARE(texto(c, QStringLiteral("TEL")), QStringLiteral("<null>"));
            QCOMPARE(texto(c, QStringLiteral("EMAIL")), QStringLiteral("<null>"));
            QCOMPARE(texto(c, QStringLiteral("END_CLI")), QStringLiteral("<null>"));
            QCOMPARE(texto(c, QStringLiteral("DT_NASC")), QStringLiteral("<null>"));
            QCOMPARE(texto(c, QStringLiteral("SEXO_CLI")), QStringLiteral("1"));
        }
        QCOMPARE(cartoes(1), QStringList{NovoCartaoPadrao});
        QCOMPARE(cartoes(2), QStringList{QStringLiteral("6392737890123456785")});
        QVERIFY(op.dialogos.isEmpty());
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
    }

    // A group's lines are looked up ahead together, yet each sees what the
    // lines before it wrote: the customer line 1 creates holds the CPF of
    // line 2 (another card: an occurrence, not a second customer), and its
    // partner card is how line 3 finds it again.
    void mesmoClienteNoGrupo_data() { AdicionarProdutos(); }
    void mesmoClienteNoGrupo()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        PainelTeste painel;
        EstadoExecucao estado;
        rodar(TipoImportacao::FidelidadeParcial,
              {QStringLiteral("9999999999999999999#MARIA#111.444.777-35#a"), QStringLiteral("1234567890123456789#OUTRA#111.444.777-35#a"),
               QStringLiteral("9999999999999999999#MARIA SOUZA#111.444.777-35#a")},
              estado, painel);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI"), QStringLiteral("CGC_CPF = '%1'").arg(CpfAna)), 1);
        QCOMPARE(texto(1, QStringLiteral("RZ_CLI")), QStringLiteral("MARIA SOUZA"));
        QCOMPARE(cartoes(1), QStringList{NovoCartaoPadrao});
        const QStringList log = LinhasLog(this->log());
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0], QStringLiteral("00002\t1234567890123456789\tCPF 111444777-35 encontrado para o cliente de "
                                         "código-nome: 1-MARIA cujo cartão é diferente do arquivo. Cartão antigo: "
                                         "9999999999999999999. Cartão novo: ")
                             + NovoCartaoPadrao + QStringLiteral("\tclientes.txt"));
        QVERIFY(op.dialogos.isEmpty());
    }

    // Updates of customers found share their group (on a server they are
    // held to its commit), yet each line stands as it would alone: a
    // refused update gets only its own line's occurrence while the others,
    // the same customer's second update included, land in order; and a
    // CPF an earlier line wrote is found by the next line's look-up.
    void alteracoesNoGrupo_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<bool>("recusarNome");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QStringList>("nomes"); // RZ_CLI of 100 (ANA) and 300 (CARLA) afterwards
        QTest::addColumn<QStringList>("log");    // each occurrence's start
        const QString cpfNovo = QStringLiteral("123.456.789-09");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s recusa so da sua linha", qPrintable(p))
                << p << true
                << QStringList{LinhaCompleta({{Cartao, CartaoAna}, {Nome, QStringLiteral("ANA NOVA")}}),
                               LinhaCompleta({{Cartao, CartaoCarla}, {Nome, QStringLiteral("RECUSAR")}}),
                               LinhaCompleta({{Cartao, CartaoAna}, {Nome, QStringLiteral("ANA SEGUNDA")}})}
                << QStringList{QStringLiteral("ANA SEGUNDA"), QStringLiteral("CARLA")}
                << QStringList{QStringLiteral("00002\t") + CartaoCarla + QStringLiteral("\tErro ao alterar o cliente\tclientes.txt")};
            QTest::addRow("%s cpf gravado pela linha anterior", qPrintable(p))
                << p << false
                << QStringList{LinhaCompleta({{Cartao, CartaoCarla}, {Nome, QStringLiteral("CARLA NOVA")}, {Cpf, cpfNovo}}),
                               LinhaCompleta({{Cartao, CartaoAna}, {Cpf, cpfNovo}})}
                << QStringList{QStringLiteral("ANA"), QStringLiteral("CARLA NOVA")}
                << QStringList{QStringLiteral("00002\t") + CartaoAna + QStringLiteral("\tCPF 123456789-09 encontrado para o cliente de "
                                              "código-nome: 300-CARLA NOVA cujo cartão é diferente do arquivo. Cartão antigo: ")
                               + CartaoCarla};
            // The card's customer is named as the line before left it,
            // not as the group's look-ups read it ahead.
            QTest::addRow("%s nome gravado pela linha anterior", qPrintable(p))
                << p << false
                << QStringList{LinhaCompleta({{Cartao, CartaoAna}, {Nome, QStringLiteral("ANA NOVA")}}),
                               LinhaCompleta({{Cartao, CartaoAna}, {Cpf, CpfBruno}})}
                << QStringList{QStringLiteral("ANA NOVA"), QStringLiteral("CARLA")}
                << QStringList{QStringLiteral("00002\t") + CartaoAna + QStringLiteral("\tCPF 529982247-25 encontrado para o cliente de "
                                              "código-nome: 200-BRUNO e cartão vínculado ao cliente de código-nome: 100-ANA NOVA\t")};
        }
    }
    void alteracoesNoGrupo()
    {
        QFETCH(QString, produto);
        QFETCH(bool, recusarNome);
        QFETCH(QStringList, linhas);
        QFETCH(QStringList, nomes);
        QFETCH(QStringList, log);
        QVERIFY(preparar(produto));
        QVERIFY(clientesDasBuscas());
        if (recusarNome && m_db.ehPostgres()) {
            QVERIFY(m_db.executar(QStringLiteral(
                "CREATE FUNCTION recusa_nome() RETURNS trigger AS $$ BEGIN IF NEW.RZ_CLI = 'RECUSAR' THEN "
                "RAISE EXCEPTION 'recusado'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")));
            QVERIFY(m_db.executar(QStringLiteral(
                "CREATE TRIGGER recusa_nome BEFORE UPDATE ON RC_CLI FOR EACH ROW EXECUTE FUNCTION recusa_nome()")));
        } else if (recusarNome) {
            QVERIFY(m_db.executar(QStringLiteral("CREATE TRIGGER recusa_nome BEFORE UPDATE OF RZ_CLI ON RC_CLI "
                                                 "WHEN NEW.RZ_CLI = 'RECUSAR' BEGIN SELECT RAISE(ABORT, 'recusado'); END")));
        }
        OperadorTeste op;
        PainelTeste painel;
        EstadoExecucao estado;
        rodar(TipoImportacao::Fidelidade, linhas, estado, painel);
        QCOMPARE((QStringList{texto(100, QStringLiteral("RZ_CLI")), texto(300, QStringLiteral("RZ_CLI"))}), nomes);
        const QStringList escritas = LinhasLog(this->log());
        QCOMPARE(escritas.size(), log.size());
        for (qsizetype i = 0; i < log.size(); ++i)
            QVERIFY2(escritas[i].startsWith(log[i]), qPrintable(escritas[i]));
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 5);
        QCOMPARE(op.dialogos.size(), recusarNome ? 1 : 0);
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
    }

    // New customers of a group (on a server held for its commit, under
    // the lock the group took before reading ahead) take the codes a line
    // at a time would give them, across groups of two lines too, each
    // with its card; a customer the database refuses gets its own line's
    // occurrence, takes no code and leaves the others in.
    void clientesNovosNoGrupo_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<int>("linhasPorGrupo");
        QTest::addColumn<QStringList>("nomes");   // one new customer per line
        QTest::addColumn<QStringList>("criados"); // code|name of the customers after 401
        QTest::addColumn<QStringList>("log");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s codigos seguidos entre grupos", qPrintable(p))
                << p << 2 << QStringList{"A", "B", "C", "D", "E"}
                << QStringList{"402|A", "403|B", "404|C", "405|D", "406|E"} << QStringList{};
            QTest::addRow("%s recusa de um novo", qPrintable(p))
                << p << 50 << QStringList{"A", "RECUSAR", "C", "D"} << QStringList{"402|A", "403|C", "404|D"}
                << QStringList{QStringLiteral("00002\t1234560002000000000\tErro ao gravar o cliente\tclientes.txt")};
        }
    }
    void clientesNovosNoGrupo()
    {
        // Partner numbers whose control parts differ, so each makes a card
        // of its own.
        const auto cartaoDaLinha = [](qsizetype i) {
            return QStringLiteral("123456") + QString::number(i + 1).rightJustified(4, u'0') + QStringLiteral("000000000");
        };
        QFETCH(QString, produto);
        QFETCH(int, linhasPorGrupo);
        QFETCH(QStringList, nomes);
        QFETCH(QStringList, criados);
        QFETCH(QStringList, log);
        QVERIFY(preparar(produto));
        QVERIFY(clientesDasBuscas());
        if (m_db.ehPostgres()) {
            QVERIFY(m_db.executar(QStringLiteral(
                "CREATE FUNCTION recusa_nome() RETURNS trigger AS $$ BEGIN IF NEW.RZ_CLI = 'RECUSAR' THEN "
                "RAISE EXCEPTION 'recusado'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")));
            QVERIFY(m_db.executar(QStringLiteral(
                "CREATE TRIGGER recusa_nome BEFORE INSERT ON RC_CLI FOR EACH ROW EXECUTE FUNCTION recusa_nome()")));
        } else {
            QVERIFY(m_db.executar(QStringLiteral("CREATE TRIGGER recusa_nome BEFORE INSERT ON RC_CLI "
                                                 "WHEN NEW.RZ_CLI = 'RECUSAR' BEGIN SELECT RAISE(ABORT, 'recusado'); END")));
        }
        QStringList linhas;
        for (qsizetype i = 0; i < nomes.size(); ++i)
            linhas << LinhaCompleta({{Cartao, cartaoDaLinha(i)}, {Nome, nomes[i]}});
        OperadorTeste op;
        PainelTeste painel;
        EstadoExecucao estado;
        Global().Conexao.definirLinhasPorTransacao(linhasPorGrupo);
        rodar(TipoImportacao::Fidelidade, linhas, estado, painel);
        Global().Conexao.definirLinhasPorTransacao(LinhasPorTransacaoPadrao);
        QStringList obtidos;
        for (const QVariantList& l : m_db.linhas(QStringLiteral("SELECT CD_CLI, RZ_CLI FROM RC_CLI WHERE CD_CLI > 401 ORDER BY CD_CLI")))
            obtidos << l[0].toString() + u'|' + l[1].toString();
        QCOMPARE(obtidos, criados);
        // Each customer's card is the one made from its own line's number.
        for (const QString& c : std::as_const(criados)) {
            const qint64 codigo = c.section(u'|', 0, 0).toLongLong();
            const qsizetype linha = nomes.indexOf(c.section(u'|', 1));
            QCOMPARE(cartoes(codigo), QStringList{CartaoFidelidadeDeDigitos(cartaoDaLinha(linha)).numero});
        }
        QCOMPARE(LinhasLog(this->log()), log);
        QVERIFY(op.dialogos.isEmpty());
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
    }

    // A group's class and city are asked once, whatever its lines spell
    // alike (on a server by the read-ahead; on SQLite by the first line
    // that needs them, under the group's write lock), and asked again by
    // the next group: every line still gets its own answer.
    void classeECidadeUmaVezPorGrupo_data() { AdicionarProdutos(); }
    void classeECidadeUmaVezPorGrupo()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        QVERIFY(cliente(100, QStringLiteral("ANA"), CpfAna, CartaoAna));
        OperadorTeste op;
        // Lines 1-3 and 4-6 are the groups; line 2 names an existing
        // customer, line 5 a city in another state and another class.
        const auto linha = [](const char* cartao, const char* classe, const char* uf) {
            return LinhaCompleta({{Cartao, QString::fromLatin1(cartao)}, {Classe, QString::fromLatin1(classe)}, {Uf, QString::fromLatin1(uf)}});
        };
        const QStringList linhas{linha("1234560001000000000", " Prata ", "SC"), linha("1111111111111111111", "prata", "SC"),
                                 linha("1234560003000000000", "PRATA", "SC"), linha("1234560004000000000", "prata", "SC"),
                                 linha("1234560005000000000", "ouro", "RS"),  linha("1234560006000000000", "prata", "SC")};
        QVERIFY(GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, QStringLiteral("1"), Global().ArquivoIni));
        PainelTeste painel;
        EstadoExecucao estado;
        Global().Conexao.definirLinhasPorTransacao(3);
        rodar(TipoImportacao::Fidelidade, linhas, estado, painel);
        Global().Conexao.definirLinhasPorTransacao(LinhasPorTransacaoPadrao);
        QVERIFY(GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, QStringLiteral("0"), Global().ArquivoIni));
        QVERIFY(op.dialogos.isEmpty());
        QVERIFY(!QFile::exists(log()));
        QStringList obtidos;
        for (const QVariantList& l : m_db.linhas(QStringLiteral(
                 "SELECT CD_CLI, CD_PRECO_CLAS_CLIENTE, CD_CID, COALESCE(DT_ULT_ALT, DT_CAD) FROM RC_CLI ORDER BY CD_CLI")))
            obtidos << QStringLiteral("%1 %2 %3 %4").arg(l[0].toString(), l[1].toString(), l[2].toString(), l[3].toString().left(10));
        QStringList esperados;
        for (const char* c : {"100 7 8105", "101 7 8105", "102 7 8105", "103 7 8105", "104 5 8233", "105 7 8105"})
            esperados << QString::fromLatin1(c) + u' ' + Hoje();
        QCOMPARE(obtidos, esperados);
        // The query log holds each look-up a line sends (a server's
        // read-ahead, which answers them all, is not written there): on
        // SQLite the first group asks once for each, the second once for
        // each class and city of its own.
        QByteArray consultas;
        const QDir pasta(PastaAplicacao() + QStringLiteral("/Logs"));
        for (const QString& nome : pasta.entryList({QStringLiteral("*.log")}, QDir::Files))
            consultas += LerBytes(pasta.filePath(nome));
        const int porLinha = m_db.ehPostgres() ? 0 : 3;
        QCOMPARE(consultas.count("From EST_PROD_PRECO_DESC_CLAS_CLIENTE"), porLinha);
        QCOMPARE(consultas.count("From GLB_CID"), porLinha);
    }

    // The partial file carries no address, contact, sex or birth date: the
    // update writes name, CPF, class and its own marks and keeps the rest.
    void parcialAlteracaoGuardaEndereco_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("cartao");
        QTest::addColumn<QString>("cpf");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s pelo cartao", qPrintable(p)) << p << CartaoAna << CpfAna;
            QTest::addRow("%s pelo numero antigo", qPrintable(p)) << p << CartaoCarla << CpfCarla;
        }
    }

    void parcialAlteracaoGuardaEndereco()
    {
        QFETCH(QString, produto);
        QFETCH(QString, cartao);
        QFETCH(QString, cpf);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(clientesDasBuscas());
        QVERIFY(m_db.executar(QStringLiteral("UPDATE RC_CLI SET STS_CLI = 1, CD_USU = 3")));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar(TipoImportacao::FidelidadeParcial, {cartao + QStringLiteral("#NOVO NOME#") + cpf + QStringLiteral("#prata")},
              estado, painel);
        QVERIFY(!QFile::exists(log()));
        const qint64 c = cartao == CartaoAna ? 100 : 300;
        QCOMPARE(texto(c, QStringLiteral("RZ_CLI")), QStringLiteral("NOVO NOME"));
        QCOMPARE(texto(c, QStringLiteral("NM_FANT")), QStringLiteral("NOVO NOME"));
        QCOMPARE(texto(c, QStringLiteral("CGC_CPF")), cpf);
        QCOMPARE(texto(c, QStringLiteral("CD_PRECO_CLAS_CLIENTE")), QStringLiteral("7"));
        QCOMPARE(texto(c, QStringLiteral("CD_USU")), QStringLiteral("7"));
        QCOMPARE(texto(c, QStringLiteral("STS_CLI")), QStringLiteral("0"));
        QCOMPARE(data(c, QStringLiteral("DT_ULT_ALT")), Hoje());
        QCOMPARE(texto(c, QStringLiteral("NR_CARTAO_ANTIGO")), cartao);
        // What the file does not carry stays as stored.
        QCOMPARE(texto(c, QStringLiteral("END_CLI")), QStringLiteral("RUA GUARDADA, 5"));
        QCOMPARE(texto(c, QStringLiteral("BAIRRO")), QStringLiteral("TRINDADE"));
        QCOMPARE(texto(c, QStringLiteral("CEP")), QStringLiteral("88036000"));
        QCOMPARE(texto(c, QStringLiteral("CD_CID")), QStringLiteral("8105"));
        QCOMPARE(texto(c, QStringLiteral("DDD_TEL")), QStringLiteral("11"));
        QCOMPARE(texto(c, QStringLiteral("TEL")), QStringLiteral("9999-0000"));
        QCOMPARE(texto(c, QStringLiteral("EMAIL")), QStringLiteral("guardado@x.com"));
        QCOMPARE(texto(c, QStringLiteral("SEXO_CLI")), QStringLiteral("0"));
        QCOMPARE(data(c, QStringLiteral("DT_NASC")), QStringLiteral("1975-03-04"));
        QCOMPARE(data(c, QStringLiteral("DATA_NASC")), QStringLiteral("1975-03-04"));
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_FIDELI_CARTAO")), 1);
        QVERIFY(op.dialogos.isEmpty());
    }

    // Without FLORIANÓPOLIS/SC in GLB_CID every partial line that passes
    // the card and CPF checks is refused; refusals before it keep their own
    // text.
    void parcialSemFlorianopolis_data() { AdicionarProdutos(); }
    void parcialSemFlorianopolis()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto, false));
        OperadorTeste op;
        QVERIFY(clientesDasBuscas());
        PainelTeste painel;
        EstadoExecucao estado;
        rodar(TipoImportacao::FidelidadeParcial,
              {QStringLiteral("9999999999999999999#NOVO##"), CartaoAna + QStringLiteral("#NOVO##ouro"),
               QStringLiteral("5555555555555555555#NOVO#%1#").arg(CpfDuplo)},
              estado, painel);
        QCOMPARE(LinhasLog(log()),
                 (QStringList{QStringLiteral("00001\t9999999999999999999\tCidade não encontrada no cadastro\tclientes.txt"),
                              QStringLiteral("00002\t1111111111111111111\tCidade não encontrada no cadastro\tclientes.txt"),
                              QStringLiteral("00003\t5555555555555555555\tCartão não encontrado e CPF encontrado para mais de um cliente no "
                                             "gestão\tclientes.txt")}));
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 5);
        QCOMPARE(texto(100, QStringLiteral("RZ_CLI")), QStringLiteral("ANA"));
    }

    // What both layouts send under the SQL Server dialect: the look-ups in
    // their order, the 58-column insert, the card record and the updates
    // (35 columns for the full layout, less the empty CPF and the birth date
    // that is no date; name, CPF, class, card and the load's own marks for
    // the partial one, held to the group's commit and sent joined to a
    // list of their values), both lines in the group's transaction; the
    // new customer and its card are held for the commit too, without a
    // savepoint of their own.
    void comandosSqlServer_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QStringList>("esperados");
        QTest::newRow("completa") << int(TipoImportacao::Fidelidade)
                                  << QStringList{LinhaCompleta({{Cpf, QStringLiteral("111.444.777-35")}, {Nome, QStringLiteral("Zé D'Ávila")}}),
                                                 LinhaCompleta({{Cartao, CartaoAna}, {Tel, QString()}, {Nasc, QStringLiteral("31/02/1980")}})}
                                  << QStringList{
                    // In the group's transaction, after the lock on new customers,
                    // both lines are read ahead (the script answers none of it: the
                    // lines look up for themselves, and a look-up that rows held for
                    // the commit can change has them written first).
                    QStringLiteral("BEGIN TRANSACTION"),
                    QStringLiteral("EXEC sp_getapplock @Resource = 'KIVO_CHAVE_RC_CLI', @LockMode = 'Exclusive', @LockOwner = 'Transacti"
                       "on', @LockTimeout = 60000"),
                    QStringLiteral("SELECT APPLOCK_MODE('public', 'KIVO_CHAVE_RC_CLI', 'Transaction')"),
                    QStringLiteral("SELECT GETDATE()"),
                    QStringLiteral("SELECT T.NR_CARTAO, T.CD_CLI FROM RC_CLI_FIDELI_CARTAO T WHERE T.NR_CARTAO IN ('9999999999999999999'"
                       ",'1111111111111111111')"),
                    QStringLiteral("SELECT 0 AS KIVO_N, CD_PRECO_CLAS_CLIENTE FROM EST_PROD_PRECO_DESC_CLAS_CLIENTE WHERE DS_PRECO_CLAS_"
                       "CLIENTE = 'OURO'"),
                    QStringLiteral("SELECT 0 AS KIVO_N, CD_CID FROM GLB_CID WHERE DS_CID = 'SAO JOSE' AND UF = 'SC'"),
                    QStringLiteral("SELECT 0 AS KIVO_N, CD_CLI, RZ_CLI, NR_CARTAO_ANTIGO FROM RC_CLI WHERE CGC_CPF = '11144477735'"),
                    // The group may create customers: their codes go on from one
                    // maximum, read ahead under the lock.
                    QStringLiteral("SELECT Max(CD_CLI) as UltCod FROM RC_CLI WHERE CD_EMP = 1"),
                    QStringLiteral("Select CD_PRECO_CLAS_CLIENTE From EST_PROD_PRECO_DESC_CLAS_CLIENTE Where DS_PRECO_CLAS_CLIENTE = 'OU"
                       "RO'"),
                    QStringLiteral("Select CD_CLI From RC_CLI_FIDELI_CARTAO Where NR_CARTAO = '9999999999999999999'"),
                    QStringLiteral("Select CD_CLI From RC_CLI Where NR_CARTAO_ANTIGO = '9999999999999999999'"),
                    QStringLiteral(" Select CD_CLI, RZ_CLI From RC_CLI Where CGC_CPF = '11144477735'"),
                    QStringLiteral("Select CD_CID From GLB_CID Where DS_CID = 'SAO JOSE' AND UF = 'SC'"),
                    QStringLiteral("Select CD_PRECO_CLAS_CLIENTE From EST_PROD_PRECO_DESC_CLAS_CLIENTE Where DS_PRECO_CLAS_CLIENTE = 'OU"
                       "RO'"),
                    QStringLiteral("Insert Into RC_CLI(CD_EMP,CD_FILIAL,CD_CLI,RZ_CLI,NM_FANT,CGC_CPF,PESSOA,INSC_MUNI,CD_FUN,CD_CID,CEP"
                       ",DDD_TEL,TEL,DDD_FAX,FAX,CARGO,EMAIL,DT_CAD,EMAIL_COB,DDD_TEL_COB,TEL_COB,DDD_FAX_COB,FAX_COB,END_CO"
                       "B,BAIRRO_COB,CD_CID_COB,CEP_COB,STS_CRED,STS_MSG,CD_TP_CLI,STS_CLI,CD_REGI,CD_USU,VLR_CRED,COMODATO,"
                       "MICRO_EMP,DIA_PGTO,CD_COND_PGTO,OBD_DIA_PGTO,CTR_CRED,FIXAR_COND_PGTO,ESP_CLI,ROT_CONV_EXT,CD_PRECO_"
                       "CLAS_CLIENTE,NR_CARTAO_ANTIGO,END_CLI,BAIRRO,SEXO_CLI,DT_NASC,DATA_NASC,FLAG_CLIENTE_CREDIARIO) Valu"
                       "es (1,1,42,'Ze D Avila','Ze D Avila','11144477735',0,'ISENTO',0,8105,'88100000','48','3333-4444','47"
                       "','3333-5555',0,'x@y.com','05/20/2024','x@y.com','48','3333-4444','47','3333-5555','RUA A, 10','KOBR"
                       "ASOL',8105,'88100000',0,0,2,0,1,7,0,0,0,0,0,0,0,0,0,0,5,'9999999999999999999','RUA A, 10','KOBRASOL'"
                       ",0,'05/20/1980','05/20/1980',1)"),
                    QStringLiteral("Insert Into RC_CLI_FIDELI_CARTAO(CD_EMP,CD_CLI,DT_CAD,CD_USU,NR_CARTAO,NR_CONTROLE_CARTAO) Values (1"
                       ",42,'05/20/2024',7,'6392739999999999992',9999999999)"),
                    QStringLiteral("Select CD_CLI From RC_CLI_FIDELI_CARTAO Where NR_CARTAO = '1111111111111111111'"),
                    QStringLiteral("Select CD_CID From GLB_CID Where DS_CID = 'SAO JOSE' AND UF = 'SC'"),
                    QStringLiteral("SELECT @@TRANCOUNT"),
                    QStringLiteral("UPDATE RC_CLI SET RZ_CLI = v.RZ_CLI, NM_FANT = v.NM_FANT, PESSOA = v.PESSOA, INSC_MUNI = v.INSC_MUNI"
                       ", CD_FUN = v.CD_FUN, CD_CID = v.CD_CID, CEP = v.CEP, DDD_TEL = v.DDD_TEL, TEL = v.TEL, DDD_FAX = v.D"
                       "DD_FAX, FAX = v.FAX, EMAIL = v.EMAIL, DT_ULT_ALT = v.DT_ULT_ALT, EMAIL_COB = v.EMAIL_COB, DDD_TEL_CO"
                       "B = v.DDD_TEL_COB, TEL_COB = v.TEL_COB, DDD_FAX_COB = v.DDD_FAX_COB, FAX_COB = v.FAX_COB, RAMAL_COB "
                       "= v.RAMAL_COB, END_COB = v.END_COB, BAIRRO_COB = v.BAIRRO_COB, CD_CID_COB = v.CD_CID_COB, CEP_COB = "
                       "v.CEP_COB, CD_TP_CLI = v.CD_TP_CLI, STS_CLI = v.STS_CLI, CD_USU = v.CD_USU, CD_PRECO_CLAS_CLIENTE = "
                       "v.CD_PRECO_CLAS_CLIENTE, NR_CARTAO_ANTIGO = v.NR_CARTAO_ANTIGO, END_CLI = v.END_CLI, BAIRRO = v.BAIR"
                       "RO, SEXO_CLI = v.SEXO_CLI, FLAG_CLIENTE_CREDIARIO = v.FLAG_CLIENTE_CREDIARIO FROM RC_CLI INNER JOIN "
                       "(VALUES (1,100,'NOME TESTE','NOME TESTE',0,'ISENTO',0,8105,'88100000','48','','47','3333-5555','x@y."
                       "com','05/20/2024','x@y.com','48','','47','3333-5555','','RUA A, 10','KOBRASOL',8105,'88100000',2,0,7"
                       ",5,'1111111111111111111','RUA A, 10','KOBRASOL',0,1)) AS v(CD_EMP,CD_CLI,RZ_CLI,NM_FANT,PESSOA,INSC_"
                       "MUNI,CD_FUN,CD_CID,CEP,DDD_TEL,TEL,DDD_FAX,FAX,EMAIL,DT_ULT_ALT,EMAIL_COB,DDD_TEL_COB,TEL_COB,DDD_FA"
                       "X_COB,FAX_COB,RAMAL_COB,END_COB,BAIRRO_COB,CD_CID_COB,CEP_COB,CD_TP_CLI,STS_CLI,CD_USU,CD_PRECO_CLAS"
                       "_CLIENTE,NR_CARTAO_ANTIGO,END_CLI,BAIRRO,SEXO_CLI,FLAG_CLIENTE_CREDIARIO) ON RC_CLI.CD_EMP = v.CD_EM"
                       "P AND RC_CLI.CD_CLI = v.CD_CLI"),
                    QStringLiteral("COMMIT TRANSACTION")};
        QTest::newRow("parcial") << int(TipoImportacao::FidelidadeParcial)
                                 << QStringList{QStringLiteral("9999999999999999999#Zé D'Ávila#111.444.777-35#ouro"),
                                                CartaoAna + QStringLiteral("#ANA#%1#").arg(CpfAna)}
                                 << QStringList{
                    // In the group's transaction, after the lock on new customers,
                    // both lines are read ahead (the script answers none of it: the
                    // lines look up for themselves, and a look-up that rows held for
                    // the commit can change has them written first).
                    QStringLiteral("BEGIN TRANSACTION"),
                    QStringLiteral("EXEC sp_getapplock @Resource = 'KIVO_CHAVE_RC_CLI', @LockMode = 'Exclusive', @LockOwner = 'Transacti"
                       "on', @LockTimeout = 60000"),
                    QStringLiteral("SELECT APPLOCK_MODE('public', 'KIVO_CHAVE_RC_CLI', 'Transaction')"),
                    QStringLiteral("SELECT GETDATE()"),
                    QStringLiteral("SELECT T.NR_CARTAO, T.CD_CLI FROM RC_CLI_FIDELI_CARTAO T WHERE T.NR_CARTAO IN ('9999999999999999999'"
                       ",'1111111111111111111')"),
                    QStringLiteral("SELECT 0 AS KIVO_N, CD_PRECO_CLAS_CLIENTE FROM EST_PROD_PRECO_DESC_CLAS_CLIENTE WHERE DS_PRECO_CLAS_"
                       "CLIENTE = 'OURO'"),
                    QStringLiteral("SELECT 0 AS KIVO_N, CD_CID FROM GLB_CID WHERE DS_CID = 'FLORIANÓPOLIS' AND UF = 'SC'"),
                    QStringLiteral("SELECT 0 AS KIVO_N, CD_CLI, RZ_CLI, NR_CARTAO_ANTIGO FROM RC_CLI WHERE CGC_CPF = '11144477735'"),
                    // The group may create customers: their codes go on from one
                    // maximum, read ahead under the lock.
                    QStringLiteral("SELECT Max(CD_CLI) as UltCod FROM RC_CLI WHERE CD_EMP = 1"),
                    QStringLiteral("Select CD_PRECO_CLAS_CLIENTE From EST_PROD_PRECO_DESC_CLAS_CLIENTE Where DS_PRECO_CLAS_CLIENTE = 'OU"
                       "RO'"),
                    QStringLiteral("Select CD_CLI From RC_CLI_FIDELI_CARTAO Where NR_CARTAO = '9999999999999999999'"),
                    QStringLiteral("Select CD_CLI From RC_CLI Where NR_CARTAO_ANTIGO = '9999999999999999999'"),
                    QStringLiteral(" Select CD_CLI, RZ_CLI From RC_CLI Where CGC_CPF = '11144477735'"),
                    QStringLiteral("Select CD_CID From GLB_CID Where DS_CID = 'FLORIANÓPOLIS' AND UF = 'SC'"),
                    QStringLiteral("Insert Into RC_CLI(CD_EMP,CD_FILIAL,CD_CLI,RZ_CLI,NM_FANT,CGC_CPF,PESSOA,INSC_MUNI,CD_FUN,CD_CID,CEP"
                       ",DDD_TEL,DDD_FAX,CARGO,DT_CAD,DDD_TEL_COB,DDD_FAX_COB,BAIRRO_COB,CD_CID_COB,CEP_COB,STS_CRED,STS_MSG"
                       ",CD_TP_CLI,STS_CLI,CD_REGI,CD_USU,VLR_CRED,COMODATO,MICRO_EMP,DIA_PGTO,CD_COND_PGTO,OBD_DIA_PGTO,CTR"
                       "_CRED,FIXAR_COND_PGTO,ESP_CLI,ROT_CONV_EXT,CD_PRECO_CLAS_CLIENTE,NR_CARTAO_ANTIGO,BAIRRO,SEXO_CLI,FL"
                       "AG_CLIENTE_CREDIARIO) Values (1,1,42,'Ze D Avila','Ze D Avila','11144477735',0,'ISENTO',0,8105,'8800"
                       "0-000','48','48',0,'05/20/2024','48','48','CENTRO',8105,'88000-000',0,0,2,0,1,7,0,0,0,0,0,0,0,0,0,0,"
                       "5,'9999999999999999999','CENTRO',1,1)"),
                    QStringLiteral("Insert Into RC_CLI_FIDELI_CARTAO(CD_EMP,CD_CLI,DT_CAD,CD_USU,NR_CARTAO,NR_CONTROLE_CARTAO) Values (1"
                       ",42,'05/20/2024',7,'6392739999999999992',9999999999)"),
                    QStringLiteral("Select CD_CLI From RC_CLI_FIDELI_CARTAO Where NR_CARTAO = '1111111111111111111'"),
                    QStringLiteral("SELECT @@TRANCOUNT"),
                    QStringLiteral("COMMIT TRANSACTION")};
    }

    // A partner sends the same customer file again: the second import finds
    // every customer the first made or updated and leaves them as they were
    // (no second customer, no card, no value lost), on both products and in
    // one group of lines, where a server reads the group's customers ahead.
    void mesmoArquivoDuasVezes_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<bool>("parcial");
        for (const QString& p : ProdutosTeste())
            for (const bool parcial : {false, true})
                QTest::addRow("%s %s", qPrintable(p), parcial ? "parcial" : "completa") << p << parcial;
    }

    void mesmoArquivoDuasVezes()
    {
        QFETCH(QString, produto);
        QFETCH(bool, parcial);
        QVERIFY(preparar(produto));
        QVERIFY(clientesDasBuscas());
        const QStringList linhas =
            parcial ? QStringList{QStringLiteral("9999999999999999999#NOVO##ouro"),
                                  CartaoAna + QStringLiteral("##%1#").arg(CpfAna),
                                  QStringLiteral("2222222222222222222#BRUNO B#%1#prata").arg(CpfBruno),
                                  CartaoCarla + QStringLiteral("#CARLA C##ouro"),
                                  QStringLiteral("9999999999999999999#NOVO##ouro")}
                    : QStringList{LinhaCompleta(),
                                  LinhaCompleta({{Cartao, CartaoAna}, {Nome, QString()}, {Nasc, QStringLiteral("30/11/92")}}),
                                  LinhaCompleta({{Cartao, QStringLiteral("2222222222222222222")}, {Cpf, CpfBruno}, {Nasc, QString()}}),
                                  LinhaCompleta({{Cartao, CartaoCarla}, {Nome, QStringLiteral("Carla D'Ávila")}, {Cpf, QString()}}),
                                  LinhaCompleta()};
        const TipoImportacao tipo = parcial ? TipoImportacao::FidelidadeParcial : TipoImportacao::Fidelidade;
        const QString clientes = QStringLiteral(
            "SELECT CD_CLI, RZ_CLI, NM_FANT, CGC_CPF, NR_CARTAO_ANTIGO, DT_NASC, DATA_NASC, CD_PRECO_CLAS_CLIENTE, CD_CID, END_CLI, "
            "TEL, EMAIL FROM RC_CLI ORDER BY CD_CLI");
        const QString cartoesTodos =
            QStringLiteral("SELECT CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO FROM RC_CLI_FIDELI_CARTAO ORDER BY CD_CLI, NR_CARTAO");
        {
            PainelTeste painel;
            EstadoExecucao estado;
            rodar(tipo, linhas, estado, painel);
        }
        const QList<QVariantList> primeiro = m_db.linhas(clientes);
        const QList<QVariantList> cartoesPrimeiro = m_db.linhas(cartoesTodos);
        const QStringList logPrimeiro = LinhasLog(log());
        QVERIFY2(primeiro.size() > 5, qPrintable(logPrimeiro.join(u'\n')));
        {
            PainelTeste painel;
            EstadoExecucao estado;
            rodar(tipo, linhas, estado, painel);
        }
        QCOMPARE(m_db.linhas(clientes), primeiro);
        QCOMPARE(m_db.linhas(cartoesTodos), cartoesPrimeiro);
        QCOMPARE(LinhasLog(log()), logPrimeiro);
    }

    // The server picks the load as a deadlock's victim when it writes a new
    // customer: the group is undone and run again, and nothing turns into
    // an occurrence (the customer is there once, the log stays empty).
    void impasseRodaDeNovo()
    {
        QVERIFY(preparar(QStringLiteral("SQLITE")));
        OperadorTeste op;
        PainelTeste painel;
        const QStringList c = RodarNoSqlServer(
            entrada(TipoImportacao::FidelidadeParcial,
                    {QStringLiteral("9999999999999999999#NOVO#111.444.777-35#ouro"), CartaoAna + QStringLiteral("#ANA#%1#").arg(CpfAna)}),
            [](SqlServerSimulado& sim) {
                sim.responderValor(QStringLiteral("^Select CD_CID From GLB_CID"), 8105);
                sim.responderValor(QStringLiteral("^SELECT GETDATE\\(\\)"), QDateTime(QDate(2024, 5, 20), QTime(10, 30)));
                sim.responderValor(QStringLiteral("Max\\(CD_CLI\\)"), 41);
                sim.responderValor(QStringLiteral("From RC_CLI_FIDELI_CARTAO Where NR_CARTAO = '1111111111111111111'"), 100);
                sim.recusar(QStringLiteral("^Insert Into RC_CLI\\("),
                            QStringLiteral("Transaction (Process ID 52) was deadlocked on lock resources with another process and has "
                                           "been chosen as the deadlock victim. Rerun the transaction."),
                            1);
            },
            painel);
        QVERIFY(op.dialogos.isEmpty());
        QVERIFY2(!QFile::exists(log()), qPrintable(LinhasLog(log()).join(u'\n') + u'\n' + c.join(u'\n')));
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
        QCOMPARE(c.filter(QRegularExpression(QStringLiteral("^Insert Into RC_CLI\\("))).size(), 2);
        const qsizetype primeiro = c.indexOf(QRegularExpression(QStringLiteral("Insert Into RC_CLI\\(.*")));
        const qsizetype desfeito = c.indexOf(QStringLiteral("ROLLBACK TRANSACTION"), primeiro);
        QVERIFY(primeiro >= 0 && desfeito > primeiro);
        // Run again from its start: the look-ups of the line come again.
        QCOMPARE(c.value(desfeito + 1), QStringLiteral("BEGIN TRANSACTION"));
        QCOMPARE(c.mid(desfeito + 1).filter(QStringLiteral("NR_CARTAO = '9999999999999999999'")).size(), 1);
        QCOMPARE(c.last(), QStringLiteral("COMMIT TRANSACTION"));
        QCOMPARE(c.count(QStringLiteral("COMMIT TRANSACTION")), 1);
    }

    // Blank lines take no place in a group: a group's lines are read ahead
    // once, and the group ends with the last line read ahead for it (not a
    // few lines into the next batch, which would read those lines again
    // for a group of their own).
    void linhasEmBrancoNaoOcupamGrupo()
    {
        QVERIFY(preparar(QStringLiteral("SQLITE")));
        OperadorTeste op;
        QStringList linhas;
        for (int i = 1; i <= 6; ++i) {
            const QString n = QString::number(i).rightJustified(4, u'0');
            linhas << QStringLiteral("123456") + n + QStringLiteral("000000000#NOME ") + n + QStringLiteral("##ouro");
            if (i % 2)
                linhas << QStringLiteral("   ");
        }
        PainelTeste painel;
        Global().Conexao.definirLinhasPorTransacao(3);
        const QStringList c = RodarNoSqlServer(entrada(TipoImportacao::FidelidadeParcial, linhas),
                                               [](SqlServerSimulado& sim) {
                                                   sim.responderValor(QStringLiteral("^Select CD_CID From GLB_CID"), 8327);
                                                   sim.responderValor(QStringLiteral("^SELECT GETDATE\\(\\)"),
                                                                      QDateTime(QDate(2024, 5, 20), QTime(10, 30)));
                                                   sim.responderValor(QStringLiteral("Max\\(CD_CLI\\)"), 41);
                                               },
                                               painel);
        Global().Conexao.definirLinhasPorTransacao(LinhasPorTransacaoPadrao);
        QVERIFY(op.dialogos.isEmpty());
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
        QCOMPARE(c.count(QStringLiteral("COMMIT TRANSACTION")), 2);
        QCOMPARE(c.filter(QStringLiteral("FROM RC_CLI_FIDELI_CARTAO T WHERE T.NR_CARTAO IN")).size(), 2);
        QCOMPARE(c.filter(QRegularExpression(QStringLiteral("^Insert Into RC_CLI\\("))).size(), 6);
        QVERIFY(!c.contains(QStringLiteral("ROLLBACK TRANSACTION")));
    }

    // The customer maximum a group reads ahead fails: it is no maximum of
    // nothing (customer 1) but only not known, and the new customer's
    // line asks for it itself, within the same group.
    void maximoAdianteRecusado()
    {
        QVERIFY(preparar(QStringLiteral("SQLITE")));
        OperadorTeste op;
        PainelTeste painel;
        const QStringList c = RodarNoSqlServer(
            entrada(TipoImportacao::FidelidadeParcial,
                    {CartaoAna + QStringLiteral("#ANA#%1#").arg(CpfAna), QStringLiteral("9999999999999999999#NOVO##ouro")}),
            [](SqlServerSimulado& sim) {
                sim.recusar(QStringLiteral("Max\\(CD_CLI\\)"), QStringLiteral("Lock request time out period exceeded."), 1);
                sim.responderValor(QStringLiteral("^Select CD_CID From GLB_CID"), 8327);
                sim.responderValor(QStringLiteral("^SELECT GETDATE\\(\\)"), QDateTime(QDate(2024, 5, 20), QTime(10, 30)));
                sim.responderValor(QStringLiteral("Max\\(CD_CLI\\)"), 41);
                sim.responderValor(QStringLiteral("From RC_CLI_FIDELI_CARTAO Where NR_CARTAO = '1111111111111111111'"), 100);
            },
            painel);
        QVERIFY(op.dialogos.isEmpty());
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
        const QRegularExpression maximo(QStringLiteral("Max\\(CD_CLI\\)"));
        QCOMPARE(c.filter(maximo).size(), 2);
        // Read ahead before the lines' own look-ups, then by the new
        // customer's line.
        const auto primeiro = [&c](const QString& inicio) {
            for (qsizetype i = 0; i < c.size(); ++i)
                if (c[i].startsWith(inicio))
                    return i;
            return qsizetype(-1);
        };
        QVERIFY(primeiro(QStringLiteral("SELECT Max(CD_CLI)")) >= 0);
        QVERIFY(primeiro(QStringLiteral("SELECT Max(CD_CLI)")) < primeiro(QStringLiteral("Select CD_CLI From RC_CLI_FIDELI_CARTAO")));
        const QStringList insercoes = c.filter(QRegularExpression(QStringLiteral("^Insert Into RC_CLI\\(")));
        QCOMPARE(insercoes.size(), 1);
        QVERIFY2(insercoes[0].contains(QStringLiteral("Values (1,1,42,")), qPrintable(insercoes[0]));
        QCOMPARE(c.count(QStringLiteral("COMMIT TRANSACTION")), 1);
        QVERIFY(!c.contains(QStringLiteral("ROLLBACK TRANSACTION")));
    }

    void comandosSqlServer()
    {
        QFETCH(int, tipo);
        QFETCH(QStringList, linhas);
        QFETCH(QStringList, esperados);
        QVERIFY(preparar(QStringLiteral("SQLITE")));
        OperadorTeste op;
        PainelTeste painel;
        const QStringList comandos = RodarNoSqlServer(
            entrada(TipoImportacao(tipo), linhas),
            [](SqlServerSimulado& sim) {
                sim.responderValor(QStringLiteral("^Select CD_PRECO_CLAS_CLIENTE From EST_PROD_PRECO_DESC_CLAS_CLIENTE"), 5);
                sim.responderValor(QStringLiteral("^Select CD_CID From GLB_CID"), 8105);
                sim.responderValor(QStringLiteral("^SELECT GETDATE\\(\\)"), QDateTime(QDate(2024, 5, 20), QTime(10, 30)));
                sim.responderValor(QStringLiteral("Max\\(CD_CLI\\)"), 41);
                sim.responderValor(QStringLiteral("From RC_CLI_FIDELI_CARTAO Where NR_CARTAO = '1111111111111111111'"), 100);
            },
            painel);
        QCOMPARE(comandos, esperados);
        QVERIFY(op.dialogos.isEmpty());
        const QStringList falhas = VerificarTsql(ComandosSemTransacao(comandos));
        QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestCargaFidelidade)
#include "tst_cargafidelidade.moc"
