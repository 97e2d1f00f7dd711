// KIVO2.INI and the opening of the connection: the profile reader and
// writer, the scrambler, the connection strings and their translation for
// Qt's drivers, and Conectar on both products.
#include "apoio.h"

#include "db/arquivos.h"
#include "db/codificador.h"
#include "db/erro.h"
#include "db/cp1252.h"

#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>

namespace {

// Turns every "\n" into "\r\n", so fixtures match the CRLF line endings the profile file is
// written with; for example "A\nB\n" becomes "A\r\nB\r\n".
QByteArray Crlf(const char* texto)
{
    return QByteArray(texto).replace("\n", "\r\n");
}

// The fixture holds one case for each reader rule: a header comment, blanks around key and value,
// a quoted value, an empty value, an "=" inside a value, a commented key, and a "Nome" key present
// in two sections. It also has a section header written in lower case and a section holding only a
// comment.
const QByteArray IniBase = Crlf("; configuração da estação\n"
                                "[Banco de Dados]\n"
                                "Nome=POSTGRESQL\n"
                                "Servidor =  srv01 \n"
                                "User Name=kivo\n"
                                ";Password=antiga\n"
                                "Password=\"entre aspas\"\n"
                                "Vazio=\n"
                                "Igual=a=b\n"
                                "\n"
                                "[outros parametros]\n"
                                "Gerar Log Consulta=1\n"
                                "Nome=outro\n"
                                "[So Comentario]\n"
                                ";Chave=x\n");

// Writes KIVO2.INI by hand, as an administrator would.
QByteArray IniSimples(const QString& nome, const QString& servidor, const QString& dados, const QString& usuario,
                      const QString& senha, bool comSecurity)
{
    // Builds the profile an administrator would type: Nome, Servidor, Arquivo Dados, User Name,
    // Password and Conexao=1, then a blank line and the [Outros Parametros] section.
    // arquivoSimplesReescritoCodificado checks that this exact opening and closing text survives
    // the rewrite.
    QString t = QStringLiteral("; estação do caixa 1\r\n[Banco de Dados]\r\nNome=") + nome + QStringLiteral("\r\nServidor=") + servidor
        + QStringLiteral("\r\nArquivo Dados=") + dados + QStringLiteral("\r\nUser Name=") + usuario + QStringLiteral("\r\nPassword=")
        + senha + QStringLiteral("\r\nConexao=1\r\n");
    // With comSecurity false the Security key is left out entirely, so Conectar must also treat a
    // file with no Security key as plain.
    if (comSecurity)
        t += QStringLiteral("Security=0\r\n");
    t += QStringLiteral("\r\n[Outros Parametros]\r\nGerar Log Consulta=0\r\n");
    // Stored as code page 1252 bytes, so each accented character or "€" takes one byte, as it
    // would in a file written on Windows.
    return CodificarCp1252(t);
}

// Server, data, user and password are fixed, so the expected strings in montarStringConexao_data
// can be written out literally; only the product, the connection mode and the Windows
// authentication flag vary per row.
ParametrosConexao Parametros(const QString& tipo, long long conexao, long long autentica)
{
    ParametrosConexao p;
    p.tipoBanco = tipo;
    p.servidor = QStringLiteral("SRV01");
    p.arquivoDados = QStringLiteral("GESTAO");
    p.usuario = QStringLiteral("sa");
    p.senha = QStringLiteral("s3nha");
    p.conexao = conexao;
    p.autenticaWindows = autentica;
    return p;
}

// What the test database's own configuration names as the data file or
// data source.
QString DadosDoBanco(const BancoTeste& banco)
{
    // For PostgreSQL the data entry must name the ODBC data source the test database was set up
    // with. For SQLite it is a relative file name holding an accent and a tilde, so both the code
    // page and the scrambler are exercised on it.
    return banco.ehPostgres() ? banco.nomeDsn() : QStringLiteral("gestão~1.db");
}

} // namespace

// Data-driven QtTest suite: each slot ending in _data fills the rows its twin slot reads with
// QFETCH, and QtTest runs the twin once per row.
class TstConfiguracao : public QObject {
    Q_OBJECT
private slots:
    void lerIni_data();
    void lerIni();
    void lerIniArquivoInexistente();
    void lerIniLimite999();
    void gravarIni_data();
    void gravarIni();
    void gravarIniDevolveOValor_data();
    void gravarIniDevolveOValor();
    void valorNumericoInicial_data();
    void valorNumericoInicial();
    void diretorioWindows();

    void codificaVazio();
    void codificaTodosOsCodigos();

    void montarStringConexao_data();
    void montarStringConexao();
    void montarStringConexaoSqlite();
    void traduzir_data();
    void traduzir();

    void arquivoSimplesReescritoCodificado_data();
    void arquivoSimplesReescritoCodificado();
    // These one-line _data slots fill the produto column through AdicionarProdutos, so each test
    // that uses them runs once for every test product.
    void nomeEmMinusculas_data() { AdicionarProdutos(); }
    void nomeEmMinusculas();
    void produtoDesconhecido_data();
    void produtoDesconhecido();
    void produtoDesconhecidoDeixaAConexao_data() { AdicionarProdutos(); }
    void produtoDesconhecidoDeixaAConexao();
    void conexaoJaAberta_data() { AdicionarProdutos(); }
    void conexaoJaAberta();
    void linhasPorTransacao_data();
    void linhasPorTransacao();
    void falhaAoAbrir_data();
    void falhaAoAbrir();

    void reescritaDeUmaSoVez_data() { AdicionarProdutos(); }
    void reescritaDeUmaSoVez();
    void reescritaInterrompida_data();
    void reescritaInterrompida();
    void pastaSemEscritaReescreveNoLugar_data() { AdicionarProdutos(); }
    void pastaSemEscritaReescreveNoLugar();
    void nadaGravavelAvisaUmaVezPorInicio_data() { AdicionarProdutos(); }
    void nadaGravavelAvisaUmaVezPorInicio();
    void valorQueNaoSobrevive_data();
    void valorQueNaoSobrevive();
};

// --- the profile file ------------------------------------------------------

void TstConfiguracao::lerIni_data()
{
    QTest::addColumn<QString>("secao");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("exato") << "Banco de Dados" << "Nome" << "POSTGRESQL";
    // Section and key are both matched without regard to case.
    QTest::newRow("secao e chave sem caixa") << "BANCO DE DADOS" << "nome" << "POSTGRESQL";
    // The file spells this header "[outros parametros]", so the section match must ignore case on
    // the file's side too.
    QTest::newRow("secao minuscula no arquivo") << "Outros Parametros" << "Gerar Log Consulta" << "1";
    // "Nome" exists in both sections, and the lookup must stay in the requested one: this row
    // expects "outro", not "POSTGRESQL".
    QTest::newRow("mesma chave em outra secao") << "Outros Parametros" << "Nome" << "outro";
    // The file line is "Servidor =  srv01 ", so blanks are trimmed around both key and value.
    QTest::newRow("brancos em volta") << "Banco de Dados" << "Servidor" << "srv01";
    QTest::newRow("aspas retiradas") << "Banco de Dados" << "Password" << "entre aspas";
    QTest::newRow("valor vazio") << "Banco de Dados" << "Vazio" << "";
    QTest::newRow("igual no valor") << "Banco de Dados" << "Igual" << "a=b";
    // A key that exists only in another section gives an empty string; the search does not spill
    // over the section boundary.
    QTest::newRow("chave so em outra secao") << "Banco de Dados" << "Gerar Log Consulta" << "";
    // ";Chave=x" is a comment, so the key counts as absent even though the section exists.
    QTest::newRow("chave comentada") << "So Comentario" << "Chave" << "";
    QTest::newRow("chave inexistente") << "Banco de Dados" << "Security" << "";
    QTest::newRow("secao inexistente") << "Nao Ha" << "Nome" << "";
}

void TstConfiguracao::lerIni()
{
    QFETCH(QString, secao);
    QFETCH(QString, chave);
    QFETCH(QString, esperado);
    // Each row gets a fresh temporary directory, so no row sees a file left by another.
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("KIVO2.INI"));
    QVERIFY(GravarBytes(ini, IniBase));
    QCOMPARE(LerIni(secao, chave, ini), esperado);
    // The bytes are compared after the read to prove LerIni never normalises or rewrites the file.
    QCOMPARE(LerBytes(ini), IniBase); // reading never writes
}

void TstConfiguracao::lerIniArquivoInexistente()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("KIVO2.INI"));
    QCOMPARE(LerIni(QStringLiteral("Banco de Dados"), QStringLiteral("Nome"), ini), QString());
    // A missing file reads as empty, and the read must not create the file.
    QVERIFY(!QFile::exists(ini));
}

void TstConfiguracao::lerIniLimite999()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("KIVO2.INI"));
    QString longo;
    // Builds 1500 characters cycling a..z; the reader keeps only the first 999, so the expected
    // value is longo.left(999).
    for (int i = 0; i < 1500; ++i)
        longo += QChar(u'a' + i % 26);
    QVERIFY(GravarBytes(ini, "[S]\r\nK=" + longo.toLatin1() + "\r\n"));
    QCOMPARE(LerIni(QStringLiteral("S"), QStringLiteral("K"), ini), longo.left(999));
}

void TstConfiguracao::gravarIni_data()
{
    QTest::addColumn<QByteArray>("antes");
    QTest::addColumn<QString>("secao");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QByteArray>("depois");
    // The comment lines, the blank line and the second section must come back byte for byte after
    // any write; only the targeted line may change.
    const QByteArray base = Crlf("; comentário\n[Banco de Dados]\nNome=SQLITE\nSecurity=0\n\n; outros\n[Outros Parametros]\n"
                                 "Gerar Log Consulta=0\n");
    QTest::newRow("troca no lugar")
        << base << "Banco de Dados" << "Security" << "1"
        << Crlf("; comentário\n[Banco de Dados]\nNome=SQLITE\nSecurity=1\n\n; outros\n[Outros Parametros]\nGerar Log Consulta=0\n");
    // When a key is found regardless of case, the file keeps its own spelling of section and key,
    // and only the value after "=" is replaced.
    QTest::newRow("troca sem caixa mantem a grafia")
        << base << "BANCO DE DADOS" << "security" << "1"
        << Crlf("; comentário\n[Banco de Dados]\nNome=SQLITE\nSecurity=1\n\n; outros\n[Outros Parametros]\nGerar Log Consulta=0\n");
    // A new key goes right after the last key of its section, before the blank line that precedes
    // the next section.
    QTest::newRow("chave nova fica na sua secao")
        << base << "Banco de Dados" << "User Name" << "kivo"
        << Crlf("; comentário\n[Banco de Dados]\nNome=SQLITE\nSecurity=0\nUser Name=kivo\n\n; outros\n[Outros Parametros]\n"
                "Gerar Log Consulta=0\n");
    QTest::newRow("ultima secao")
        << base << "Outros Parametros" << "Gerar Log Consulta" << "1"
        << Crlf("; comentário\n[Banco de Dados]\nNome=SQLITE\nSecurity=0\n\n; outros\n[Outros Parametros]\nGerar Log Consulta=1\n");
    // An unknown section is appended at the end of the file, after a blank line, with the key
    // under it.
    QTest::newRow("secao nova no fim")
        << base << "Nova" << "K" << "v"
        << Crlf("; comentário\n[Banco de Dados]\nNome=SQLITE\nSecurity=0\n\n; outros\n[Outros Parametros]\nGerar Log Consulta=0\n"
                "\n[Nova]\nK=v\n");
    // In a section with no keys, the new key goes directly under its header and before the next
    // header.
    QTest::newRow("secao sem chaves") << Crlf("[Vazia]\n[Outra]\nA=1\n") << "Vazia" << "K" << "v" << Crlf("[Vazia]\nK=v\n[Outra]\nA=1\n");
    // A null QByteArray means no file exists; GravarIni then creates one holding only the header
    // and the key.
    QTest::newRow("arquivo inexistente") << QByteArray() << "Banco de Dados" << "Nome" << "SQLITE"
                                         << Crlf("[Banco de Dados]\nNome=SQLITE\n");
    // Characters above 127 are written as single code page bytes, not as UTF-8.
    QTest::newRow("acentos em cp1252") << Crlf("[S]\nK=x\n") << "S" << "K" << "ação"
                                       << QByteArray("[S]\r\nK=a\xe7\xe3o\r\n");
}

void TstConfiguracao::gravarIni()
{
    QFETCH(QByteArray, antes);
    QFETCH(QString, secao);
    QFETCH(QString, chave);
    QFETCH(QString, valor);
    QFETCH(QByteArray, depois);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("KIVO2.INI"));
    // isNull, not isEmpty, separates "no file at all" from an empty file.
    if (!antes.isNull())
        QVERIFY(GravarBytes(ini, antes));
    QVERIFY(GravarIni(secao, chave, valor, ini));
    QCOMPARE(LerBytes(ini), depois);
    // Each expected file must also read back through LerIni as the value written.
    QCOMPARE(LerIni(secao, chave, ini), valor);
}

void TstConfiguracao::gravarIniDevolveOValor_data()
{
    QTest::addColumn<QString>("valor");
    QTest::newRow("simples") << "abc";
    // The reader strips quotes and trims blanks, so values that begin or end with quotes or blanks
    // can only come back whole if the writer stores them in a form the reader undoes.
    QTest::newRow("aspas simples nas pontas") << "'k'";
    QTest::newRow("aspas duplas nas pontas") << "\"k\"";
    QTest::newRow("aspas so no inicio") << "'k";
    QTest::newRow("brancos nas pontas") << "  k  ";
    QTest::newRow("ponto e virgula e igual") << ";a=b;";
    QTest::newRow("colchetes") << "[x]";
    QTest::newRow("acima de 127") << "ç€Ÿ\u00a0ü";
    // A non-breaking space at the end would be lost by any trim that counts it as white space.
    QTest::newRow("branco rigido no fim") << "k\u00a0";
}

// What is written is what is read back, whatever the value looks like
// (the scrambled values can begin and end with anything).
void TstConfiguracao::gravarIniDevolveOValor()
{
    QFETCH(QString, valor);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("KIVO2.INI"));
    QVERIFY(GravarIni(QStringLiteral("Banco de Dados"), QStringLiteral("Password"), valor, ini));
    // A second write to another key in the same section rewrites the file, and the first value
    // must still come back after it.
    QVERIFY(GravarIni(QStringLiteral("Banco de Dados"), QStringLiteral("Security"), QStringLiteral("1"), ini));
    QCOMPARE(LerIni(QStringLiteral("Banco de Dados"), QStringLiteral("Password"), ini), valor);
}

void TstConfiguracao::valorNumericoInicial_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<qlonglong>("esperado");
    // Only the leading integer counts: "12abc" gives 12, blanks around the digits are ignored, a
    // minus sign is kept, and text with no leading digits gives 0.
    QTest::newRow("um") << "1" << 1LL;
    QTest::newRow("numero e texto") << "12abc" << 12LL;
    QTest::newRow("vazio") << "" << 0LL;
    QTest::newRow("texto") << "sim" << 0LL;
    QTest::newRow("brancos") << " 3 " << 3LL;
    QTest::newRow("negativo") << "-1" << -1LL;
}

void TstConfiguracao::valorNumericoInicial()
{
    QFETCH(QString, texto);
    QFETCH(qlonglong, esperado);
    QCOMPARE(ValorNumericoInicial(texto), esperado);
}

void TstConfiguracao::diretorioWindows()
{
    // KIVO_DIR is saved and put back around the call, so the rest of the suite sees its original
    // value.
    const QByteArray antes = qgetenv("KIVO_DIR");
    qputenv("KIVO_DIR", "/tmp/kivo-conf/");
    const QString dir = DiretorioWindows();
    qputenv("KIVO_DIR", antes);
    // The trailing slash is dropped: "/tmp/kivo-conf/" becomes "/tmp/kivo-conf".
    QCOMPARE(dir, QStringLiteral("/tmp/kivo-conf"));
}

// --- the scrambler ---------------------------------------------------------

void TstConfiguracao::codificaVazio()
{
    // An empty string passes through both directions unchanged, while a non-empty password must
    // come out different from what went in.
    QCOMPARE(Codifica(QString()), QString());
    QCOMPARE(Decodifica(QString()), QString());
    QVERIFY(Codifica(QStringLiteral("senha")) != QStringLiteral("senha"));
}

// Every single-byte code of the Windows code page, in every slot of the
// six-position cycle: encoding moves it by the slot's shift and decoding
// brings it back, unless the move leaves 0..255, in which case the
// character is dropped.
void TstConfiguracao::codificaTodosOsCodigos()
{
    // Reads the code page 1252 byte of one character, so shifts are measured in code page bytes;
    // "€", for example, is a single byte there though far above 255 in Unicode.
    auto byteEm = [](const QString& s, int i) { return int(static_cast<unsigned char>(CodificarCp1252(s.mid(i, 1)).at(0))); };
    // Twelve positions are measured so the six-position cycle can be checked twice over.
    int deslocamentos[12];
    for (int p = 0; p < 12; ++p) {
        // Encodes p+1 copies of 'M' and takes the shift at position p as the encoded byte minus
        // 'M'; an encoded byte of 80 there would mean a shift of 80 - 77 = 3.
        const QString prefixo(p, u'M');
        const QString c = Codifica(prefixo + u'M');
        // 'M' is never dropped at any position, so the output length must equal the input length.
        QCOMPARE(c.size(), p + 1);
        deslocamentos[p] = byteEm(c, p) - 'M';
    }
    // Position p and position p+6 must use the same shift.
    for (int p = 0; p < 6; ++p)
        QCOMPARE(deslocamentos[p + 6], deslocamentos[p]); // a cycle of six

    QStringList falhas;
    for (int p = 0; p < 12; ++p) {
        const QString prefixo(p, u'M');
        // When only the last character falls out of range, the whole result must equal the encoded
        // prefix alone.
        const QString prefixoCodificado = Codifica(prefixo);
        for (int b = 0; b < 256; ++b) {
            // Each byte 0..255 is turned into its code page character, so every code is tried at
            // every position.
            const QString ch = DecodificarCp1252(QByteArray(1, char(b)));
            const QString original = prefixo + ch;
            // The byte the character should encode to; anything below 0 or above 255 means the
            // character must be dropped.
            const int codificado = b + deslocamentos[p];
            const QString c = Codifica(original);
            if (codificado < 0 || codificado > 255) {
                if (c != prefixoCodificado)
                    falhas << QStringLiteral("Codifica não descartou %1 na posição %2").arg(b).arg(p + 1);
                continue;
            }
            if (c.size() != p + 1 || byteEm(c, p) != codificado)
                falhas << QStringLiteral("Codifica de %1 na posição %2").arg(b).arg(p + 1);
            else if (Decodifica(c) != original)
                falhas << QStringLiteral("Decodifica de %1 na posição %2").arg(b).arg(p + 1);
            // Decoding a code that would fall below 0 or above 255 drops it.
            const int decodificado = b - deslocamentos[p];
            // Feeds a raw character after an encoded prefix, so the decoded byte is b minus the
            // position's shift. The character must vanish, leaving only p characters, exactly when
            // that byte leaves 0..255.
            const QString d = Decodifica(Codifica(prefixo) + ch);
            if ((decodificado < 0 || decodificado > 255) != (d.size() == p))
                falhas << QStringLiteral("Decodifica não descartou %1 na posição %2").arg(b).arg(p + 1);
        }
    }
    // Collects every failure and prints the first ten with the total, instead of stopping at the
    // first mismatch.
    QVERIFY2(falhas.isEmpty(), qPrintable(falhas.mid(0, 10).join(u'\n') + QStringLiteral("\n(%1 falhas)").arg(falhas.size())));
}

// --- connection strings ----------------------------------------------------

void TstConfiguracao::montarStringConexao_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<qlonglong>("conexao");
    QTest::addColumn<qlonglong>("autentica");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<QString>("formato");
    // Expected strings for the fixed parameters built by Parametros.
    const QString nativoSql = "Provider=SQLOLEDB.1;Persist Security Info=False;Initial Catalog=GESTAO;User ID=sa;PWD=s3nha;Data Source=SRV01";
    const QString odbcWindows = "Provider=MSDASQL.1;Persist Security Info=False;Data Source=GESTAO";
    const QString odbcSenha = "Provider=MSDASQL.1;Password=s3nha;Persist Security Info=True;User ID=sa;Data Source=GESTAO";
    const QString postgres = "Provider=MSDASQL.1;Persist Security Info=False;User ID=sa;Data Source=GESTAO";
    // Mode 0 is the native provider; row 350 shows SQL Server then ignores the Windows
    // authentication flag.
    QTest::newRow("sql server nativo") << "SQL SERVER" << 0LL << 0LL << true << nativoSql << "mm/dd/yyyy";
    QTest::newRow("sql server nativo ignora windows") << "SQL SERVER" << 0LL << 1LL << true << nativoSql << "mm/dd/yyyy";
    // Any non-zero mode (1 or 2) goes through ODBC. Only autentica 1 gives the string without user
    // and password; 0 and 2 both give the one with the password.
    QTest::newRow("sql server odbc windows") << "SQL SERVER" << 1LL << 1LL << true << odbcWindows << "mm/dd/yyyy";
    QTest::newRow("sql server odbc 2 windows") << "SQL SERVER" << 2LL << 1LL << true << odbcWindows << "mm/dd/yyyy";
    QTest::newRow("sql server odbc senha") << "SQL SERVER" << 1LL << 0LL << true << odbcSenha << "mm/dd/yyyy";
    QTest::newRow("sql server odbc autentica 2") << "SQL SERVER" << 1LL << 2LL << true << odbcSenha << "mm/dd/yyyy";
    QTest::newRow("oracle nativo") << "ORACLE" << 0LL << 0LL << true
                                   << "Provider=OraOLEDB.Oracle.1;Persist Security Info=False;Data Source=GESTAO;User ID=sa;"
                                      "Password=s3nha;PLSQLRSet=1;"
                                   << "dd/mm/yyyy";
    // Oracle over ODBC gets the password string even with autentica 1, so the Windows
    // authentication choice applies only to SQL Server.
    QTest::newRow("oracle odbc") << "ORACLE" << 1LL << 1LL << true << odbcSenha << "dd/mm/yyyy";
    // PostgreSQL gets the same string in both modes, with the user but never the password.
    QTest::newRow("postgresql") << "POSTGRESQL" << 0LL << 0LL << true << postgres << "yyyy-mm-dd";
    QTest::newRow("postgresql odbc") << "POSTGRESQL" << 1LL << 0LL << true << postgres << "yyyy-mm-dd";
    // The product name is matched without regard to case.
    QTest::newRow("postgresql minusculo") << "postgresql" << 1LL << 1LL << true << postgres << "yyyy-mm-dd";
    // An unsupported or empty product returns false and leaves both outputs empty.
    QTest::newRow("access") << "ACCESS" << 0LL << 0LL << false << "" << "";
    QTest::newRow("vazio") << "" << 1LL << 0LL << false << "" << "";
}

void TstConfiguracao::montarStringConexao()
{
    QFETCH(QString, tipo);
    QFETCH(qlonglong, conexao);
    QFETCH(qlonglong, autentica);
    QFETCH(bool, ok);
    QFETCH(QString, esperado);
    QFETCH(QString, formato);
    QString s, f;
    // The directory argument only matters when the SQLite data file is relative.
    QCOMPARE(MontarStringConexao(Parametros(tipo, conexao, autentica), QStringLiteral("/etc/kivo"), &s, &f), ok);
    QCOMPARE(s, esperado);
    QCOMPARE(f, formato);
    // Checks that the PostgreSQL password never appears in the connection string.
    if (tipo.toUpper() == u"POSTGRESQL")
        QVERIFY(!s.contains(QStringLiteral("s3nha")));
}

void TstConfiguracao::montarStringConexaoSqlite()
{
    QString s, f;
    ParametrosConexao p = Parametros(QStringLiteral("SQLITE"), 0, 0);
    // A relative data file is joined to the given directory, giving "/etc/kivo/gestao.db"; the
    // absolute path in the next call is used as it stands.
    p.arquivoDados = QStringLiteral("gestao.db");
    QVERIFY(MontarStringConexao(p, QStringLiteral("/etc/kivo"), &s, &f));
    QCOMPARE(s, QStringLiteral("Provider=SQLite;Data Source=/etc/kivo/gestao.db"));
    QCOMPARE(f, QStringLiteral("yyyy-mm-dd"));
    p.arquivoDados = QStringLiteral("/srv/dados/gestao.db");
    QVERIFY(MontarStringConexao(p, QStringLiteral("/etc/kivo"), &s, &f));
    QCOMPARE(s, QStringLiteral("Provider=SQLite;Data Source=/srv/dados/gestao.db"));
}

void TstConfiguracao::traduzir_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<qlonglong>("conexao");
    QTest::addColumn<qlonglong>("autentica");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("dados");
    QTest::addColumn<QString>("driverOdbc");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("nomeBanco");
    // With no ODBC driver named, the native SQL Server string is translated to the FreeTDS driver.
    QTest::newRow("sql server nativo") << "SQL SERVER" << 0LL << 0LL << "sa" << "s3nha" << "GESTAO" << ""
                                       << "QODBC" << "DRIVER={FreeTDS};SERVER=SRV01;DATABASE=GESTAO;UID=sa;PWD=s3nha;";
    // A named driver takes FreeTDS's place inside the braces.
    QTest::newRow("sql server nativo outro driver")
        << "SQL SERVER" << 0LL << 0LL << "sa" << "s3nha" << "GESTAO" << "ODBC Driver 18 for SQL Server"
        << "QODBC" << "DRIVER={ODBC Driver 18 for SQL Server};SERVER=SRV01;DATABASE=GESTAO;UID=sa;PWD=s3nha;";
    // Any ODBC mode becomes a DSN string; with Windows authentication there is no UID or PWD.
    QTest::newRow("sql server odbc windows") << "SQL SERVER" << 1LL << 1LL << "sa" << "s3nha" << "GESTAO" << ""
                                             << "QODBC" << "DSN=GESTAO;";
    QTest::newRow("sql server odbc senha") << "SQL SERVER" << 1LL << 0LL << "sa" << "s3nha" << "GESTAO" << ""
                                           << "QODBC" << "DSN=GESTAO;UID=sa;PWD=s3nha;";
    QTest::newRow("oracle nativo") << "ORACLE" << 0LL << 0LL << "sa" << "s3nha" << "GESTAO" << ""
                                   << "QODBC" << "DRIVER={Oracle};DBQ=GESTAO;UID=sa;PWD=s3nha;";
    QTest::newRow("oracle odbc") << "ORACLE" << 1LL << 0LL << "sa" << "s3nha" << "GESTAO" << ""
                                 << "QODBC" << "DSN=GESTAO;UID=sa;PWD=s3nha;";
    // The password is supplied but left out, and the fixed Protocol and UseServerSidePrepare
    // options are appended.
    QTest::newRow("postgresql sem senha") << "POSTGRESQL" << 1LL << 0LL << "kivo" << "s3nha" << "kivo_dsn" << ""
                                          << "QODBC" << "DSN=kivo_dsn;UID=kivo;Protocol=7.4-2;UseServerSidePrepare=0;";
    // SQLite maps to the QSQLITE driver, with the data file path as the database name.
    QTest::newRow("sqlite") << "SQLITE" << 0LL << 0LL << "" << "" << "/srv/gestao.db" << "" << "QSQLITE" << "/srv/gestao.db";
    // Values holding ";" are wrapped in braces, and a "}" inside is doubled: "a;b}c" becomes
    // "{a;b}}c}".
    QTest::newRow("senha com ponto e virgula") << "SQL SERVER" << 1LL << 0LL << "sa" << "pa;ss" << "GESTAO" << ""
                                               << "QODBC" << "DSN=GESTAO;UID=sa;PWD={pa;ss};";
    QTest::newRow("senha nativa com chave") << "SQL SERVER" << 0LL << 0LL << "sa" << "a;b}c" << "GESTAO" << ""
                                            << "QODBC" << "DRIVER={FreeTDS};SERVER=SRV01;DATABASE=GESTAO;UID=sa;PWD={a;b}}c};";
    QTest::newRow("senha oracle com igual") << "ORACLE" << 0LL << 0LL << "sa" << "a=b;" << "GESTAO" << ""
                                            << "QODBC" << "DRIVER={Oracle};DBQ=GESTAO;UID=sa;PWD={a=b;};";
    QTest::newRow("usuario com ponto e virgula") << "POSTGRESQL" << 1LL << 0LL << "u;x" << "" << "kivo_dsn" << ""
                                                 << "QODBC" << "DSN=kivo_dsn;UID={u;x};Protocol=7.4-2;UseServerSidePrepare=0;";
    // The SQLite path is passed as a file name, not as an ODBC attribute list, so it is not
    // wrapped in braces even with a ";".
    QTest::newRow("arquivo sqlite com ponto e virgula") << "SQLITE" << 0LL << 0LL << "" << "" << "/srv/a;b/gestao.db" << ""
                                                        << "QSQLITE" << "/srv/a;b/gestao.db";
}

// What Conectar builds, translated one to one for Qt's drivers, with the
// values kept whole whatever characters they hold.
void TstConfiguracao::traduzir()
{
    QFETCH(QString, tipo);
    QFETCH(qlonglong, conexao);
    QFETCH(qlonglong, autentica);
    QFETCH(QString, usuario);
    QFETCH(QString, senha);
    QFETCH(QString, dados);
    QFETCH(QString, driverOdbc);
    QFETCH(QString, driver);
    QFETCH(QString, nomeBanco);
    // The values take the full round trip: built into text by MontarStringConexao, then parsed
    // back by traduzir. Separators inside a value must survive both steps.
    ParametrosConexao p = Parametros(tipo, conexao, autentica);
    p.usuario = usuario;
    p.senha = senha;
    p.arquivoDados = dados;
    QString s, f;
    QVERIFY(MontarStringConexao(p, QStringLiteral("/etc/kivo"), &s, &f));
    // ProdutoDoTipo turns the product name into the value traduzir expects, and driverOdbc
    // overrides the default native driver.
    const ConexaoBanco::Destino d = ConexaoBanco::traduzir(s, ProdutoDoTipo(tipo), driverOdbc);
    QVERIFY(d.valido);
    QCOMPARE(d.driver, driver);
    QCOMPARE(d.nomeBanco, nomeBanco);
}

// --- Conectar ----------------------------------------------------------------

void TstConfiguracao::arquivoSimplesReescritoCodificado_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<bool>("comSecurity");
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("senha");
    for (const QString& p : ProdutosTeste()) {
        // Names each row "PRODUCT:case" and puts the product in the first column, so every case
        // repeats for every product.
        auto linha = [&](const char* caso) -> QTestData& { return QTest::newRow(qPrintable(p + u':' + QLatin1String(caso))) << p; };
        linha("simples") << true << "SRV01" << "s3nha";
        linha("sem Security") << false << "SRV01" << "s3nha";
        linha("til e chaves") << true << "srv~{|}" << "a~b}c|";
        linha("acentos e euro") << true << "estação" << "çã€é";
        // A value whose scrambled form begins and ends with a quote.
        linha("aspas depois de codificar") << true << Decodifica(QStringLiteral("'abcde'")) << Decodifica(QStringLiteral("'k'"));
        linha("branco no meio") << false << "srv 01" << "minha senha";
    }
}

// A plain file is used as it is, then rewritten scrambled; the next start
// reads the same settings back.
void TstConfiguracao::arquivoSimplesReescritoCodificado()
{
    QFETCH(QString, produto);
    QFETCH(bool, comSecurity);
    QFETCH(QString, servidor);
    QFETCH(QString, senha);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    // CRIAR_BANCO leaves the global connection open, as produtoDesconhecidoDeixaAConexao relies
    // on. Closing it makes Conectar open anew from the file written below.
    Global().Conexao.fechar();
    const QString ini = banco.arquivoIni();
    const QString dados = DadosDoBanco(banco);
    // PostgreSQL needs its real role; SQLite ignores the user.
    const QString usuario = banco.ehPostgres() ? Global().UsuarioBanco : QStringLiteral("usuário~1");
    QVERIFY(GravarBytes(ini, IniSimples(produto, servidor, dados, usuario, senha, comSecurity)));

    // First start: the plain values are read and used as written, then the file is rewritten
    // scrambled.
    QVERIFY(Conectar(Global().Conexao));
    QVERIFY(Global().Conexao.estaAberta());
    QCOMPARE(Global().Servidor, servidor);
    QCOMPARE(Global().ArquivoDados, dados);
    QCOMPARE(Global().UsuarioBanco, usuario);
    QCOMPARE(Global().SenhaBanco, senha);
    // A marker table lets the second start prove it reached the same database.
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_MARCA (CD INT)")));

    // The four values are now scrambled, Security is 1, the rest is as it was.
    QCOMPARE(LerIni(Ini::SecaoBanco, Ini::Servidor, ini), Codifica(servidor));
    QCOMPARE(LerIni(Ini::SecaoBanco, Ini::ArquivoDados, ini), Codifica(dados));
    QCOMPARE(LerIni(Ini::SecaoBanco, Ini::UserName, ini), Codifica(usuario));
    QCOMPARE(LerIni(Ini::SecaoBanco, Ini::Password, ini), Codifica(senha));
    // Guards against a scrambler that returned the value unchanged, which would make the
    // comparison above pass trivially.
    QVERIFY(LerIni(Ini::SecaoBanco, Ini::Password, ini) != senha);
    QCOMPARE(LerIni(Ini::SecaoBanco, Ini::Security, ini), QStringLiteral("1"));
    QCOMPARE(LerIni(Ini::SecaoBanco, Ini::Nome, ini), produto);
    const QString texto = DecodificarCp1252(LerBytes(ini));
    // The administrator's comment line and header come through unchanged around the scrambled
    // values.
    QVERIFY(texto.startsWith(QStringLiteral("; estação do caixa 1\r\n[Banco de Dados]\r\n")));
    QVERIFY(texto.endsWith(QStringLiteral("\r\n\r\n[Outros Parametros]\r\nGerar Log Consulta=0\r\n")));

    // Second start: the same settings through Decodifica, the file untouched.
    const QByteArray codificado = LerBytes(ini);
    Global().Conexao.fechar();
    // Clearing these forces the second start to refill them from the scrambled file.
    Global().Servidor.clear();
    Global().SenhaBanco.clear();
    QVERIFY(Conectar(Global().Conexao));
    QVERIFY(Global().Conexao.estaAberta());
    QCOMPARE(Global().Servidor, servidor);
    QCOMPARE(Global().ArquivoDados, dados);
    QCOMPARE(Global().UsuarioBanco, usuario);
    QCOMPARE(Global().SenhaBanco, senha);
    // Security=1 is already set, so the second start must not write the file at all.
    QCOMPARE(LerBytes(ini), codificado);
    QCOMPARE(banco.contar(QStringLiteral("T_MARCA")), 0); // the same database
    QVERIFY(op.dialogos.isEmpty());
    QVERIFY(op.mensagens.isEmpty());
}

void TstConfiguracao::nomeEmMinusculas()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    Global().Conexao.fechar();
    // Writes the product name in lower case.
    QVERIFY(GravarIni(Ini::SecaoBanco, Ini::Nome, produto.toLower(), banco.arquivoIni()));
    QVERIFY(Conectar(Global().Conexao));
    QVERIFY(Global().Conexao.estaAberta());
    // The product name is kept as written in lower case, yet the connection still opens and gets
    // yyyy-mm-dd as its date format.
    QCOMPARE(Global().TipoBanco, produto.toLower());
    QCOMPARE(Global().FormatoData, QStringLiteral("yyyy-mm-dd"));
    QVERIFY(op.mensagens.isEmpty());
}

void TstConfiguracao::produtoDesconhecido_data()
{
    QTest::addColumn<QByteArray>("arquivo"); // null: no file at all
    QTest::newRow("access") << Crlf("[Banco de Dados]\nNome=ACCESS\nArquivo Dados=x.mdb\n");
    QTest::newRow("nome vazio") << Crlf("[Banco de Dados]\nNome=\nArquivo Dados=x.db\n");
    QTest::newRow("sem a chave Nome") << Crlf("[Banco de Dados]\nArquivo Dados=x.db\n");
    QTest::newRow("sem arquivo") << QByteArray();
}

void TstConfiguracao::produtoDesconhecido()
{
    QFETCH(QByteArray, arquivo);
    OperadorTeste op;
    QTemporaryDir dir;
    const QByteArray antes = qgetenv("KIVO_DIR");
    // KIVO_DIR points Conectar at this test's temporary file. It is put back right after the call
    // and before any check, because a failing QVERIFY returns early.
    qputenv("KIVO_DIR", dir.path().toLocal8Bit());
    const QString ini = dir.filePath(QStringLiteral("KIVO2.INI"));
    if (!arquivo.isNull())
        QVERIFY(GravarBytes(ini, arquivo));
    Global().Conexao.fechar();

    const bool ok = Conectar(Global().Conexao);
    qputenv("KIVO_DIR", antes);
    QVERIFY(!ok);
    QVERIFY(!Global().Conexao.estaAberta());
    // An unsupported product gives exactly one inconsistency message and no error dialog.
    QCOMPARE(op.mensagens.size(), 1);
    QCOMPARE(op.mensagens[0].tipo, TipoMensagem::Inconsistencia);
    QCOMPARE(op.mensagens[0].texto, QStringLiteral("Tipo de Banco de Dados não compatível!"));
    QCOMPARE(op.mensagens[0].titulo, QStringLiteral("Inconsistência de Dados"));
    QVERIFY(op.dialogos.isEmpty());
    // Read as a plain file: it is rewritten scrambled, even when it was missing.
    QCOMPARE(LerIni(Ini::SecaoBanco, Ini::Security, ini), QStringLiteral("1"));
}

// "The connection is left as it was": an open one stays open.
void TstConfiguracao::produtoDesconhecidoDeixaAConexao()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    // Only Nome is changed; the other settings still point at the live database.
    QVERIFY(GravarIni(Ini::SecaoBanco, Ini::Nome, QStringLiteral("ACCESS"), banco.arquivoIni()));
    QVERIFY(!Conectar(Global().Conexao));
    // The failed call must not close the connection that was already open, and the query below
    // shows it still works.
    QVERIFY(Global().Conexao.estaAberta());
    QCOMPARE(banco.valor(QStringLiteral("SELECT 1")).toInt(), 1);
    QCOMPARE(op.mensagens.size(), 1);
}

// The login calls Conectar on an open connection: the file is read again,
// the connection is not reopened (its temporary tables survive).
void TstConfiguracao::conexaoJaAberta()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    // The dialect supplies each product's syntax for creating and naming a temporary table.
    const Dialeto& d = Global().Conexao.dialeto();
    QVERIFY(Global().Conexao.executar(d.criarTabelaTemporaria(QStringLiteral("RC_CONV_TMP"), QStringLiteral("CD_CLI INT"))));
    QVERIFY(Global().Conexao.executar(QStringLiteral("INSERT INTO ") + d.tabelaTemporaria(QStringLiteral("RC_CONV_TMP"))
                                      + QStringLiteral(" VALUES (7)")));
    // The file keeps scrambled values, so a changed server is written scrambled too.
    QVERIFY(GravarIni(Ini::SecaoBanco, Ini::Servidor, Codifica(QStringLiteral("outro servidor")), banco.arquivoIni()));

    QVERIFY(Conectar(Global().Conexao));
    // The new server value shows the file was read again, and the row 7 still in the temporary
    // table shows the session was kept.
    QCOMPARE(Global().Servidor, QStringLiteral("outro servidor"));
    QCOMPARE(banco.valor(QStringLiteral("SELECT CD_CLI FROM ") + d.tabelaTemporaria(QStringLiteral("RC_CONV_TMP"))).toInt(), 7);
    QVERIFY(op.dialogos.isEmpty());
}

// "Linhas Por Transacao": a whole number from 1 up, at most 1000; anything
// else is the product's default, larger on SQLite (a local file, where a
// commit rewrites the pages its lines touched) than on a server.
void TstConfiguracao::linhasPorTransacao_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<int>("linhas");
    for (const QString& p : ProdutosTeste()) {
        // The default is 500 lines for SQLite and 50 for the server product.
        const int padrao = p == u"SQLITE" ? 500 : 50;
        // Empty, zero and non-numeric values all fall back to the default, since the minimum is 1.
        QTest::newRow(qPrintable(p + QStringLiteral(":vazio"))) << p << QString() << padrao;
        QTest::newRow(qPrintable(p + QStringLiteral(":zero"))) << p << QStringLiteral("0") << padrao;
        QTest::newRow(qPrintable(p + QStringLiteral(":texto"))) << p << QStringLiteral("cem") << padrao;
        // Blanks around the number are ignored.
        QTest::newRow(qPrintable(p + QStringLiteral(":um"))) << p << QStringLiteral(" 1 ") << 1;
        // A value above the cap is clamped to 1000 rather than replaced by the default.
        QTest::newRow(qPrintable(p + QStringLiteral(":acima do maximo"))) << p << QStringLiteral("5000") << 1000;
    }
}

void TstConfiguracao::linhasPorTransacao()
{
    QFETCH(QString, produto);
    QFETCH(QString, valor);
    QFETCH(int, linhas);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    Global().Conexao.fechar();
    // The key lives in the other section, not beside the connection settings.
    QVERIFY(GravarIni(Ini::SecaoOutros, Ini::LinhasPorTransacao, valor, banco.arquivoIni()));
    QVERIFY(Conectar(Global().Conexao));
    QCOMPARE(Global().Conexao.linhasPorTransacao(), linhas);
    QVERIFY(op.dialogos.isEmpty());
}

void TstConfiguracao::falhaAoAbrir_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QStringList>("respostas");
    QTest::addColumn<bool>("resultado");
    for (const QString& p : ProdutosTeste()) {
        // respostas is the operator's answer to the error dialog, and the last column is what
        // Conectar must return.
        QTest::newRow(qPrintable(p + QStringLiteral(":cancelar"))) << p << QStringList{"CANCELAR"} << false;
        QTest::newRow(qPrintable(p + QStringLiteral(":repetir depois de corrigir"))) << p << QStringList{"REPETIR"} << true;
    }
}

// A target that cannot be opened goes to the error dialog with cancel and
// repeat; repeating reads the configuration again.
void TstConfiguracao::falhaAoAbrir()
{
    QFETCH(QString, produto);
    QFETCH(QStringList, respostas);
    QFETCH(bool, resultado);
    OperadorComAcao op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    Global().Conexao.fechar();
    const QString ini = banco.arquivoIni();
    // The file the test database uses is already scrambled, so certo is the stored form and can be
    // written back without encoding it again.
    const QString certo = LerIni(Ini::SecaoBanco, Ini::ArquivoDados, ini);
    const QString errado = banco.ehPostgres() ? QStringLiteral("kivo_dsn_que_nao_existe") : QStringLiteral("/nao/existe/gestao.db");
    // The wrong target is written scrambled so the file stays a scrambled one, and only the open
    // fails.
    QVERIFY(GravarIni(Ini::SecaoBanco, Ini::ArquivoDados, Codifica(errado), ini));
    op.respostas = respostas;
    if (resultado)
        op.aoAbrirDialogo = [&](const DadosErroDialogo&) { GravarIni(Ini::SecaoBanco, Ini::ArquivoDados, certo, ini); };

    QCOMPARE(Conectar(Global().Conexao), resultado);
    QCOMPARE(Global().Conexao.estaAberta(), resultado);
    QCOMPARE(op.dialogos.size(), 1);
    QVERIFY(op.dialogos[0].cancelarPermitido);
    QVERIFY(op.dialogos[0].repetirPermitido);
    // The dialog detail must start with this fixed numeric code followed by " - "; it is printed
    // on failure.
    QVERIFY2(op.dialogos[0].detalhe.startsWith(QStringLiteral("-2147467259 - ")), qPrintable(op.dialogos[0].detalhe));
}

// --- the rewrite of a plain file ---------------------------------------------

namespace {

// A plain KIVO2.INI for the test's database, written by hand.
QString PrepararIniSimples(BancoTeste& banco, const QString& servidor, const QString& senha)
{
    Global().Conexao.fechar();
    // PostgreSQL needs the role the test database uses, while SQLite ignores the user.
    const QString usuario = banco.ehPostgres() ? Global().UsuarioBanco : QStringLiteral("kivo");
    // The file has Security=0, so Conectar treats it as plain and tries to rewrite it scrambled.
    GravarBytes(banco.arquivoIni(), IniSimples(banco.produto(), servidor, DadosDoBanco(banco), usuario, senha, true));
    return banco.arquivoIni();
}

// The inode shows whether the file was replaced by a new one or rewritten in place. If stat fails,
// the zero-initialised structure makes this return 0.
ino_t InodeDe(const QString& caminho)
{
    struct stat st {};
    ::stat(QFile::encodeName(caminho).constData(), &st);
    return st.st_ino;
}

// The destructor clears the injected write fault on every exit from a test, including an early
// return from a failed check, so later tests write normally.
struct SemFalhaInjetada {
    ~SemFalhaInjetada() { DefinirFalhaGravacaoInjetada({}); }
};

} // namespace

// The four scrambled values and Security=1 reach the file in one
// replacement: whenever a replacement is about to land, the file is still
// the plain one, so no kill can leave it half scrambled.
void TstConfiguracao::reescritaDeUmaSoVez()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    SemFalhaInjetada limpa;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    const QString ini = PrepararIniSimples(banco, QStringLiteral("SRV01"), QStringLiteral("s3nha"));
    const QByteArray simples = LerBytes(ini);
    QStringList vistos;
    // The hook is called at each write stage with the file path, and returning 0 lets that stage
    // go ahead. At the rename it records whether the target file is still the plain one.
    DefinirFalhaGravacaoInjetada([&](EtapaGravacao e, const QString& caminho) {
        if (e == EtapaGravacao::Renomear)
            vistos << (LerBytes(caminho) == simples ? QStringLiteral("simples") : QStringLiteral("alterado"));
        return 0;
    });

    QVERIFY(Conectar(Global().Conexao));
    QVERIFY(Global().Conexao.estaAberta());
    QVERIFY(!vistos.isEmpty());
    // Any "alterado" would mean the target changed before the final replacement, so a kill at that
    // moment could leave a half-scrambled file.
    QVERIFY2(!vistos.contains(QStringLiteral("alterado")), qPrintable(vistos.join(u',')));
    QCOMPARE(LerIni(Ini::SecaoBanco, Ini::Password, ini), Codifica(QStringLiteral("s3nha")));
    QCOMPARE(LerIni(Ini::SecaoBanco, Ini::Servidor, ini), Codifica(QStringLiteral("SRV01")));
    QCOMPARE(LerIni(Ini::SecaoBanco, Ini::Security, ini), QStringLiteral("1"));
}

void TstConfiguracao::reescritaInterrompida_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QString>("resposta");
    for (const QString& p : ProdutosTeste()) {
        QTest::newRow(qPrintable(p + QStringLiteral(":cancelar"))) << p << "CANCELAR";
        QTest::newRow(qPrintable(p + QStringLiteral(":par.conexao"))) << p << "CONEXAO";
        QTest::newRow(qPrintable(p + QStringLiteral(":repetir"))) << p << "REPETIR";
    }
}

// The replacement fails after the temporary file was written: the old file
// stays whole and plain, the operator is asked once, and a cancel means no
// connection for this start (however often Conectar is called again);
// "Repetir", once the cause is gone, stores the file scrambled.
void TstConfiguracao::reescritaInterrompida()
{
    QFETCH(QString, produto);
    QFETCH(QString, resposta);
    OperadorComAcao op;
    SemFalhaInjetada limpa;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    const QString ini = PrepararIniSimples(banco, QStringLiteral("SRV01"), QStringLiteral("s3nha"));
    const QByteArray simples = LerBytes(ini);
    // EIO at the rename means the temporary file was written but cannot replace the original.
    DefinirFalhaGravacaoInjetada([](EtapaGravacao e, const QString&) { return e == EtapaGravacao::Renomear ? EIO : 0; });
    op.respostas = {resposta};
    // When the dialog opens the original must still be intact. For REPETIR the fault is removed
    // here, so the retry can complete.
    op.aoAbrirDialogo = [&](const DadosErroDialogo&) {
        QCOMPARE(LerBytes(ini), simples);
        if (resposta == u"REPETIR")
            DefinirFalhaGravacaoInjetada({});
    };

    const bool repetir = resposta == u"REPETIR";
    QCOMPARE(Conectar(Global().Conexao), repetir);
    QCOMPARE(Global().Conexao.estaAberta(), repetir);
    QCOMPARE(op.dialogos.size(), 1);
    QVERIFY(op.dialogos[0].cancelarPermitido);
    QVERIFY(op.dialogos[0].repetirPermitido);
    QVERIFY2(op.dialogos[0].detalhe.contains(QStringLiteral("KIVO2.INI")), qPrintable(op.dialogos[0].detalhe));
    // The dialog detail must name the file and say it is still plain text.
    QVERIFY2(op.dialogos[0].detalhe.contains(QStringLiteral("texto puro")), qPrintable(op.dialogos[0].detalhe));
    if (repetir) {
        QCOMPARE(LerIni(Ini::SecaoBanco, Ini::Password, ini), Codifica(QStringLiteral("s3nha")));
        QCOMPARE(LerIni(Ini::SecaoBanco, Ini::Security, ini), QStringLiteral("1"));
        return;
    }
    QCOMPARE(LerBytes(ini), simples);
    // The login window's two calls of the same start.
    QVERIFY(!Conectar(Global().Conexao));
    QVERIFY(!Conectar(Global().Conexao));
    QVERIFY(!Global().Conexao.estaAberta());
    // Repeated calls in the same start do not ask the operator again.
    QCOMPARE(op.dialogos.size(), 1);
    QCOMPARE(LerBytes(ini), simples);
}

// KIVO2.INI writable in a folder that is not: the file is rewritten where
// it is, and the connection opens without a word to the operator.
void TstConfiguracao::pastaSemEscritaReescreveNoLugar()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    SemFalhaInjetada limpa;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    const QString ini = PrepararIniSimples(banco, QStringLiteral("SRV01"), QStringLiteral("s3nha"));
    const ino_t antes = InodeDe(ini);
    // EACCES when creating the temporary file stands for a folder that cannot be written, so the
    // fallback path is the in-place rewrite.
    DefinirFalhaGravacaoInjetada([](EtapaGravacao e, const QString&) { return e == EtapaGravacao::CriarTemporario ? EACCES : 0; });

    QVERIFY(Conectar(Global().Conexao));
    QVERIFY(Global().Conexao.estaAberta());
    // An unchanged inode shows the file was rewritten in place, not replaced.
    QCOMPARE(InodeDe(ini), antes);
    QCOMPARE(LerIni(Ini::SecaoBanco, Ini::Password, ini), Codifica(QStringLiteral("s3nha")));
    QCOMPARE(LerIni(Ini::SecaoBanco, Ini::Servidor, ini), Codifica(QStringLiteral("SRV01")));
    QCOMPARE(LerIni(Ini::SecaoBanco, Ini::Security, ini), QStringLiteral("1"));
    QVERIFY(op.dialogos.isEmpty());
    QVERIFY(op.mensagens.isEmpty());
}

// Neither folder nor file can be written: the file stays plain, the error
// dialog comes once in the start, and after "Cancelar" nothing connects.
void TstConfiguracao::nadaGravavelAvisaUmaVezPorInicio()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    SemFalhaInjetada limpa;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    const QString ini = PrepararIniSimples(banco, QStringLiteral("SRV01"), QStringLiteral("s3nha"));
    const QByteArray simples = LerBytes(ini);
    DefinirFalhaGravacaoInjetada([](EtapaGravacao e, const QString&) {
        // Both the temporary file and the in-place rewrite fail, so nothing can be written.
        return e == EtapaGravacao::CriarTemporario || e == EtapaGravacao::NoLugar ? EACCES : 0;
    });

    // Three calls within one start must produce a single dialog between them.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!Conectar(Global().Conexao));
        QVERIFY(!Global().Conexao.estaAberta());
    }
    QCOMPARE(op.dialogos.size(), 1);
    QCOMPARE(LerBytes(ini), simples);
}

void TstConfiguracao::valorQueNaoSobrevive_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("senha");
    for (const QString& p : ProdutosTeste()) {
        // "ú" in the fifth place and "ÿ" in the first shift past 255.
        QTest::newRow(qPrintable(p + QStringLiteral(":senha"))) << p << "\"Password\"" << "SRV01" << "Pão€ú";
        QTest::newRow(qPrintable(p + QStringLiteral(":servidor"))) << p << "\"Servidor\"" << "ÿsrv" << "s3nha";
    }
}

// A value the scrambler would change is not stored scrambled: the file stays
// as the administrator wrote it, the key is named once in the start, and
// the connection uses the values as written.
void TstConfiguracao::valorQueNaoSobrevive()
{
    QFETCH(QString, produto);
    QFETCH(QString, chave);
    QFETCH(QString, servidor);
    QFETCH(QString, senha);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    const QString ini = PrepararIniSimples(banco, servidor, senha);
    const QByteArray simples = LerBytes(ini);

    // The values are used as the administrator wrote them, even though they cannot be stored
    // scrambled.
    QVERIFY(Conectar(Global().Conexao));
    QVERIFY(Global().Conexao.estaAberta());
    QCOMPARE(Global().SenhaBanco, senha);
    QCOMPARE(Global().Servidor, servidor);
    QCOMPARE(LerBytes(ini), simples);
    // One warning names the key, and the file's bytes stay untouched.
    QCOMPARE(op.mensagens.size(), 1);
    QCOMPARE(op.mensagens[0].tipo, TipoMensagem::Advertencia);
    QVERIFY2(op.mensagens[0].texto.contains(chave), qPrintable(op.mensagens[0].texto));
    QVERIFY(op.dialogos.isEmpty());

    // A second call in the same start must not repeat the warning.
    QVERIFY(Conectar(Global().Conexao));
    QCOMPARE(op.mensagens.size(), 1);
    Global().Conexao.fechar();
    // After closing and reconnecting, the written values still work and the file still has not
    // changed.
    QVERIFY(Conectar(Global().Conexao));
    QCOMPARE(Global().SenhaBanco, senha);
    QCOMPARE(LerBytes(ini), simples);
}

// QTEST_GUILESS_MAIN runs the suite without a GUI application, and the moc include is needed
// because a Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TstConfiguracao)
#include "tst_configuracao.moc"
