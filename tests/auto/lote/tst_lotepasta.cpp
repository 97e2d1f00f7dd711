// importa-conveniado-lote as a scheduled job uses it: a folder whose files
// are imported one by one and put away, the password from a file or from
// systemd's credential, and the version the package is built with. The
// built program itself is run on a test database.

#include "../jobs/apoiotrabalhos.h"

#include "app/lote/lote.h"
#include "app/lote/pastaentrada.h"
#include "db/codificador.h"
#include "support/bancoteste.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct Resultado {
    int codigo = -1;
    QString saida;
    QString erro;
};

QString programa(const char* nome = "importa-conveniado-lote")
{
    return qEnvironmentVariable("KIVO_BIN_DIR") + u'/' + QString::fromLatin1(nome);
}

QProcess* iniciar(const QStringList& argumentos, const QMap<QString, QString>& ambiente, const QString& nome = {})
{
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"KIVO_SENHA", "CREDENTIALS_DIRECTORY"})
        env.remove(QString::fromLatin1(v));
    for (auto it = ambiente.begin(); it != ambiente.end(); ++it) {
        if (it.value().isNull())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    p->setProcessEnvironment(env);
    // No controlling terminal: a missing password can never wait for a person.
    p->setChildProcessModifier([] { ::setsid(); });
    p->start(nome.isEmpty() ? programa() : nome, argumentos);
    return p;
}

Resultado esperar(QProcess* p)
{
    Resultado r;
    if (!p->waitForStarted(30000) || !p->waitForFinished(300000)) {
        p->kill();
        p->waitForFinished();
        r.erro = QStringLiteral("o programa não terminou: ") + p->errorString();
    } else {
        r.codigo = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2;
        r.saida = QString::fromUtf8(p->readAllStandardOutput());
        r.erro = QString::fromUtf8(p->readAllStandardError());
    }
    delete p;
    return r;
}

Resultado executar(const QStringList& argumentos, const QMap<QString, QString>& ambiente = {}, const QString& nome = {})
{
    return esperar(iniciar(argumentos, ambiente, nome));
}

const QMap<QString, QString> Senha1234{{QStringLiteral("KIVO_SENHA"), QStringLiteral("1234")}};

// A file the sender finished writing a while ago: `minutos` minutes old.
void envelhecer(const QString& caminho, int minutos)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutos), QFileDevice::FileModificationTime));
}

// Every file under the folder, relative to it, sorted; the lock file left
// out.
QStringList arquivosSob(const QString& pasta)
{
    QStringList r;
    QDirIterator it(pasta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = QDir(pasta).relativeFilePath(it.next());
        if (rel != ArquivoTravaPasta)
            r << rel;
    }
    r.sort();
    return r;
}

enum class Preparo {
    Nenhum,
    JaImportado,      // the same content imported before from elsewhere
    TravaRemetente,   // the sender's NAME.txt.lock beside it
    NomeJaGuardado,   // importados/ already holds a file of that name
};

} // namespace

Q_DECLARE_METATYPE(Preparo)

class TestLotePasta : public QObject {
    Q_OBJECT

private:
    BancoTeste m_db;

    QString pasta() const { return QDir::cleanPath(m_db.pastaAplicacao() + QStringLiteral("/../chegada")); }

    // User 7 (password 1234), branch 504 in a group, customer 321 with card
    // 555 / control 1, and the city the loyalty loads give new customers.
    bool preparar(const QString& produto)
    {
        if (!m_db.criar(produto)) {
            qWarning("%s", qPrintable(m_db.erro()));
            return false;
        }
        return m_db.executar(QStringLiteral("INSERT INTO GLB_USU (CD_USU, NM_USU, SENHA) VALUES (7, 'JOAO DA SILVA', '%1')")
                                 .arg(Codifica(QStringLiteral("1234")).replace(u'\'', QStringLiteral("''"))))
            && m_db.executar(QStringLiteral("INSERT INTO PRC_GRP_ECON_PRC_FILIAL (CD_EMP, CD_FILIAL, CD_GRP_ECON) VALUES (1, 504, 1)"))
            && m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI) VALUES (1, 321, 'MARIA')"))
            && m_db.executar(QStringLiteral("INSERT INTO RC_CLI_FIDELI_CARTAO (CD_EMP, CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO) VALUES (1, 321, '555', 1)"))
            && m_db.executar(QStringLiteral("INSERT INTO GLB_CID (CD_CID, DS_CID, UF) VALUES (8327, 'FLORIANÓPOLIS', 'SC')"));
    }

    int creditos() { return m_db.contar(QStringLiteral("RC_CLI_FIDELI_PONTOS_CREDITO")); }

    QStringList argumentosPasta(const QString& tipo) const
    {
        return {QStringLiteral("--usuario"), QStringLiteral("7"), QStringLiteral("--tipo"), tipo, QStringLiteral("--tempo-estavel"),
                QStringLiteral("5"), QStringLiteral("--pasta-entrada"), pasta()};
    }

    // n lines of loose points for card 555, each with its own amount
    // (from `primeiro` on), so a line credited twice or lost shows in the sum.
    static QStringList linhasPontos(int n, int primeiro = 1)
    {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << QStringLiteral("555#1#%1#2024-05-20#20#").arg(primeiro + i);
        return l;
    }

private slots:
    void cleanup() { m_db.destruir(); }

    // One file in the folder, one run: where it ends, what lies beside it,
    // what reached the database, and the exit status.
    void umArquivo_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<Preparo>("preparo");
        QTest::addColumn<QString>("destino"); // relative to the folder
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("consulta"); // a count that tells the file went in once
        QTest::addColumn<int>("contagem");
        QTest::addColumn<QStringList>("acompanhantes"); // sufixes beside the moved file
        QTest::addColumn<QString>("textoAcompanhante"); // in the last one

        const QString umPonto = QStringLiteral("555#1#10#2024-05-20#20#");
        const QString creditos = QStringLiteral("SELECT COUNT(*) FROM RC_CLI_FIDELI_PONTOS_CREDITO");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s limpo", qPrintable(p))
                << p << "pontos-avulso" << QStringList{umPonto} << Preparo::Nenhum << "importados/a.txt" << int(SaidaLote::Sucesso)
                << creditos << 1 << QStringList{} << QString();
            QTest::addRow("%s com ocorrencias", qPrintable(p))
                << p << "pontos-avulso" << QStringList{umPonto, QStringLiteral("999#9#1#2024-05-20#1#")} << Preparo::Nenhum
                << "com-ocorrencias/a.txt" << int(SaidaLote::Ocorrencias) << creditos << 1 << QStringList{QStringLiteral(".log")}
                << "999\t9\t1\t20/05/2024\t1\tCliente não encontrado";
            // The partial loyalty load stops at a line too short for its
            // layout, after the lines before it (a new customer, whose card
            // has the 19 digits a card of the scheme is made from).
            QTest::addRow("%s para", qPrintable(p))
                << p << "fidelidade-parcial"
                << QStringList{QStringLiteral("6392730000000005551#MARIA SOUZA##A"), QStringLiteral("0627814000000012350#CURTA#")}
                << Preparo::Nenhum
                << "falhou/a.txt" << int(SaidaLote::Falha) << "SELECT COUNT(*) FROM RC_CLI WHERE RZ_CLI = 'MARIA SOUZA'" << 1
                << QStringList{QStringLiteral(".motivo.txt")} << "Parou no arquivo";
            QTest::addRow("%s ja importado", qPrintable(p))
                << p << "pontos-avulso" << QStringList{umPonto} << Preparo::JaImportado << "falhou/a.txt" << int(SaidaLote::Falha)
                << creditos << 1 << QStringList{QStringLiteral(".motivo.txt")} << "Arquivo já importado";
            QTest::addRow("%s trava do remetente", qPrintable(p))
                << p << "pontos-avulso" << QStringList{umPonto} << Preparo::TravaRemetente << "a.txt" << int(SaidaLote::Sucesso)
                << creditos << 0 << QStringList{} << QString();
            QTest::addRow("%s nome ja guardado", qPrintable(p))
                << p << "pontos-avulso" << QStringList{QStringLiteral("999#9#1#2024-05-20#1#")} << Preparo::NomeJaGuardado
                << "com-ocorrencias/a-2.txt" << int(SaidaLote::Ocorrencias) << creditos << 0
                << QStringList{QStringLiteral(".log")} << "Cliente não encontrado";
        }
    }

    void umArquivo()
    {
        QFETCH(QString, produto);
        QFETCH(QString, tipo);
        QFETCH(QStringList, linhas);
        QFETCH(Preparo, preparo);
        QFETCH(QString, destino);
        QFETCH(int, codigo);
        QFETCH(QString, consulta);
        QFETCH(int, contagem);
        QFETCH(QStringList, acompanhantes);
        QFETCH(QString, textoAcompanhante);
        QVERIFY(preparar(produto));

        const QString arquivo = GravarEntrada(pasta(), QStringLiteral("a.txt"), linhas);
        const QByteArray conteudo = LerBytes(arquivo);
        envelhecer(arquivo, 10);
        QStringList antes; // what the folder held before the run, besides a.txt
        if (preparo == Preparo::JaImportado) {
            const QString copia = GravarEntrada(m_db.pastaAplicacao() + QStringLiteral("/../outra"), QStringLiteral("ontem.txt"), linhas);
            QCOMPARE(executar({"--usuario", "7", "--tipo", tipo, copia}, Senha1234).codigo, int(SaidaLote::Sucesso));
        } else if (preparo == Preparo::TravaRemetente) {
            GravarEntrada(pasta(), QStringLiteral("a.txt.lock"), {});
            envelhecer(arquivo + QStringLiteral(".lock"), 10);
            antes << QStringLiteral("a.txt.lock");
        } else if (preparo == Preparo::NomeJaGuardado) {
            GravarEntrada(pasta() + QStringLiteral("/com-ocorrencias"), QStringLiteral("a.txt"), {QStringLiteral("de ontem")});
            GravarEntrada(pasta() + QStringLiteral("/com-ocorrencias"), QStringLiteral("a.log"), {QStringLiteral("log de ontem")});
            antes << QStringLiteral("com-ocorrencias/a.log") << QStringLiteral("com-ocorrencias/a.txt");
        }

        const Resultado r = executar(argumentosPasta(tipo), Senha1234);
        QVERIFY2(r.codigo == codigo, qPrintable(QStringLiteral("%1\n%2%3").arg(r.codigo).arg(r.saida, r.erro)));
        QVERIFY2(m_db.valor(consulta).toInt() == contagem, qPrintable(r.saida + r.erro));

        // The file, unchanged, where it belongs, and nothing else but its
        // companions and what was there before.
        QStringList esperados = antes;
        esperados << destino;
        const QString base = destino.chopped(4);
        for (const QString& s : acompanhantes)
            esperados << base + s;
        esperados.sort();
        esperados.removeDuplicates();
        QCOMPARE(arquivosSob(pasta()), esperados);
        QCOMPARE(LerBytes(pasta() + u'/' + destino), conteudo);
        if (!acompanhantes.isEmpty()) {
            const QString companheiro = pasta() + u'/' + base + acompanhantes.last();
            const QString texto = companheiro.endsWith(QStringLiteral(".log")) ? LinhasLog(companheiro).join(u'\n')
                                                                               : QString::fromUtf8(LerBytes(companheiro));
            QVERIFY2(texto.contains(textoAcompanhante), qPrintable(texto));
            // Names and CPFs: no one but the owner and the group reads them.
            QCOMPARE(QFileInfo(companheiro).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther), QFileDevice::Permissions());
        }
        if (preparo == Preparo::NomeJaGuardado)
            QCOMPARE(LerBytes(pasta() + QStringLiteral("/com-ocorrencias/a.log")), QByteArray("log de ontem\r\n"));

        // A second run finds nothing left to do and touches nothing.
        if (preparo != Preparo::TravaRemetente) {
            const Resultado de_novo = executar(argumentosPasta(tipo), Senha1234);
            QCOMPARE(de_novo.codigo, int(SaidaLote::Sucesso));
            QVERIFY2(de_novo.saida.contains(QStringLiteral("Nenhum arquivo a importar")), qPrintable(de_novo.saida));
            QCOMPARE(arquivosSob(pasta()), esperados);
            QCOMPARE(m_db.valor(consulta).toInt(), contagem);
        }
    }

    // Several files: the oldest first, each in its own run and its own
    // place, and the exit status is the worst of them.
    void variosArquivos_data() { AdicionarProdutos(); }
    void variosArquivos()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        const QString ruim = GravarEntrada(pasta(), QStringLiteral("b-ruim.txt"), {QStringLiteral("999#9#1#2024-05-20#1#")});
        const QString limpo = GravarEntrada(pasta(), QStringLiteral("c-limpo.txt"), linhasPontos(2));
        const QString repetido = GravarEntrada(pasta(), QStringLiteral("a-repetido.txt"), linhasPontos(2));
        envelhecer(limpo, 30);
        envelhecer(ruim, 20);
        envelhecer(repetido, 10);

        const Resultado r = executar(argumentosPasta(QStringLiteral("pontos-avulso")), Senha1234);
        QCOMPARE(r.codigo, int(SaidaLote::Falha));
        QCOMPARE(arquivosSob(pasta()), (QStringList{QStringLiteral("com-ocorrencias/b-ruim.log"), QStringLiteral("com-ocorrencias/b-ruim.txt"),
                                                    QStringLiteral("falhou/a-repetido.motivo.txt"), QStringLiteral("falhou/a-repetido.txt"),
                                                    QStringLiteral("importados/c-limpo.txt")}));
        const qsizetype c = r.erro.indexOf(QStringLiteral("Arq:c-limpo.txt"));
        const qsizetype b = r.erro.indexOf(QStringLiteral("Arq:b-ruim.txt"));
        QVERIFY2(c >= 0 && b > c, qPrintable(r.erro));
        QCOMPARE(creditos(), 2);
        QCOMPARE(m_db.contar(QStringLiteral("KIVO_IMPORTACAO")), 2);
    }

    // A file the sender is still writing is left alone, whatever its age
    // when the folder is read; once it stops growing it is imported whole,
    // once.
    void aindaCrescendo_data() { AdicionarProdutos(); }
    void aindaCrescendo()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        const QString arquivo = GravarEntrada(pasta(), QStringLiteral("crescendo.txt"), linhasPontos(1));
        std::atomic<bool> parar{false};
        std::atomic<int> escritas{1};
        std::thread remetente([&] {
            QFile f(arquivo);
            if (!f.open(QIODevice::Append))
                return;
            while (!parar) {
                f.write(QStringLiteral("555#1#%1#2024-05-20#20#\r\n").arg(escritas + 1).toLatin1());
                f.flush();
                ++escritas;
                QThread::msleep(50);
            }
        });
        const Resultado r = executar(argumentosPasta(QStringLiteral("pontos-avulso")), Senha1234);
        parar = true;
        remetente.join();
        QCOMPARE(r.codigo, int(SaidaLote::Sucesso));
        QVERIFY2(r.saida.contains(QStringLiteral("Fica para a próxima execução: crescendo.txt")), qPrintable(r.saida));
        QCOMPARE(arquivosSob(pasta()), QStringList{QStringLiteral("crescendo.txt")});
        QCOMPARE(creditos(), 0);

        envelhecer(arquivo, 1);
        const Resultado depois = executar(argumentosPasta(QStringLiteral("pontos-avulso")), Senha1234);
        QCOMPARE(depois.codigo, int(SaidaLote::Sucesso));
        QCOMPARE(arquivosSob(pasta()), QStringList{QStringLiteral("importados/crescendo.txt")});
        const int n = escritas;
        QCOMPARE(creditos(), n);
        QCOMPARE(m_db.valor(QStringLiteral("SELECT SUM(QTDE_PONTOS) FROM RC_CLI_FIDELI_PONTOS_CREDITO")).toDouble(), double(n) * (n + 1) / 2);
    }

    // Two runners started together on one folder: one imports, the other
    // leaves; every file is imported once and put away once.
    void doisAoMesmoTempo_data() { AdicionarProdutos(); }
    void doisAoMesmoTempo()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        constexpr int Arquivos = 3;
        constexpr int Linhas = 300;
        for (int i = 0; i < Arquivos; ++i) {
            const QString a = GravarEntrada(pasta(), QStringLiteral("p%1.txt").arg(i), linhasPontos(Linhas, 1 + i * Linhas));
            envelhecer(a, 10 - i);
        }
        QProcess* um = iniciar(argumentosPasta(QStringLiteral("pontos-avulso")), Senha1234);
        QProcess* outro = iniciar(argumentosPasta(QStringLiteral("pontos-avulso")), Senha1234);
        const Resultado r1 = esperar(um);
        const Resultado r2 = esperar(outro);
        QCOMPARE(r1.codigo, int(SaidaLote::Sucesso));
        QCOMPARE(r2.codigo, int(SaidaLote::Sucesso));
        const QStringList esperados{QStringLiteral("importados/p0.txt"), QStringLiteral("importados/p1.txt"), QStringLiteral("importados/p2.txt")};
        QCOMPARE(arquivosSob(pasta()), esperados);
        constexpr int Total = Arquivos * Linhas;
        QCOMPARE(creditos(), Total);
        QCOMPARE(m_db.valor(QStringLiteral("SELECT SUM(QTDE_PONTOS) FROM RC_CLI_FIDELI_PONTOS_CREDITO")).toDouble(),
                 double(Total) * (Total + 1) / 2);
        QCOMPARE(m_db.contar(QStringLiteral("KIVO_IMPORTACAO")), Arquivos);
        // Unless one finished before the other looked, one of them stood back.
        const QString tudo = r1.erro + r2.erro;
        if (tudo.contains(QStringLiteral("Outra execução")))
            QVERIFY2(r1.saida.contains(QStringLiteral("Arquivo da pasta")) != r2.saida.contains(QStringLiteral("Arquivo da pasta")),
                     qPrintable(r1.saida + r2.saida));
    }

    // Mistakes with the folder stop before anything is read or written.
    void pastaInvalida_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("pasta inexistente") << QStringList{"--pasta-entrada", "/nao/existe"} << "A pasta de entrada /nao/existe não existe.";
        QTest::newRow("pasta e arquivos") << QStringList{"--pasta-entrada", "/tmp", "a.txt"} << "não os dois";
        QTest::newRow("tempo sem pasta") << QStringList{"--tempo-estavel", "3", "a.txt"} << "--tempo-estavel só vale com --pasta-entrada";
        QTest::newRow("tempo invalido") << QStringList{"--tempo-estavel", "x", "--pasta-entrada", "/tmp"} << "número de segundos";
    }
    void pastaInvalida()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, mensagem);
        const Resultado r = executar(QStringList{"--usuario", "7", "--tipo", "pontos-avulso"} + argumentos, Senha1234);
        QCOMPARE(r.codigo, int(SaidaLote::Configuracao));
        QVERIFY2(r.erro.contains(mensagem), qPrintable(r.erro));
    }

    // Where the password comes from: never an argument; a file only when
    // the others cannot read it; systemd's credential before KIVO_SENHA.
    void senha_data()
    {
        QTest::addColumn<QByteArray>("conteudo"); // the password file; null: none
        QTest::addColumn<int>("permissao");
        QTest::addColumn<bool>("credencial"); // handed over as systemd's credential instead of --arquivo-senha
        QTest::addColumn<QString>("kivoSenha"); // null: unset
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("arquivo do dono") << QByteArray("1234\n") << 0600 << false << QString() << 0 << "";
        QTest::newRow("arquivo do grupo, CR LF") << QByteArray("1234\r\nresto") << 0640 << false << QString() << 0 << "";
        QTest::newRow("arquivo antes de KIVO_SENHA") << QByteArray("1234") << 0600 << false << "errada" << 0 << "";
        QTest::newRow("arquivo legivel por todos") << QByteArray("1234\n") << 0644 << false << "1234" << 3
                                                   << "pode ser lido por qualquer usuário (permissões 0644)";
        QTest::newRow("senha errada no arquivo") << QByteArray("4321\n") << 0600 << false << "1234" << 3 << "Senha inválida!";
        QTest::newRow("credencial do systemd") << QByteArray("1234\n") << 0400 << true << QString() << 0 << "";
        QTest::newRow("credencial antes de KIVO_SENHA") << QByteArray("1234\n") << 0400 << true << "errada" << 0 << "";
        QTest::newRow("credencial legivel por todos") << QByteArray("1234\n") << 0444 << true << "1234" << 3 << "pode ser lido";
        QTest::newRow("sem credencial na pasta") << QByteArray() << 0 << true << "1234" << 0 << "";
    }
    void senha()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(int, permissao);
        QFETCH(bool, credencial);
        QFETCH(QString, kivoSenha);
        QFETCH(int, codigo);
        QFETCH(QString, mensagem);
        QVERIFY(preparar(QStringLiteral("SQLITE")));
        const QString arquivo = GravarEntrada(pasta(), QStringLiteral("a.txt"), linhasPontos(1));
        QTemporaryDir segredos;
        const QString nomeSenha = segredos.filePath(credencial ? QStringLiteral("kivo-senha") : QStringLiteral("senha"));
        if (!conteudo.isNull()) {
            QVERIFY(GravarBytes(segredos.path(), QFileInfo(nomeSenha).fileName(), conteudo) == nomeSenha);
            QVERIFY(::chmod(QFile::encodeName(nomeSenha).constData(), mode_t(permissao)) == 0);
        }
        QMap<QString, QString> ambiente;
        if (!kivoSenha.isNull())
            ambiente.insert(QStringLiteral("KIVO_SENHA"), kivoSenha);
        QStringList argumentos{"--usuario", "7", "--tipo", "pontos-avulso"};
        if (credencial)
            ambiente.insert(QStringLiteral("CREDENTIALS_DIRECTORY"), segredos.path());
        else
            argumentos << QStringLiteral("--arquivo-senha") << nomeSenha;
        const Resultado r = executar(argumentos << arquivo, ambiente);
        QVERIFY2(r.codigo == codigo, qPrintable(QStringLiteral("%1: %2").arg(r.codigo).arg(r.erro)));
        QVERIFY2(r.erro.contains(mensagem), qPrintable(r.erro));
        QCOMPARE(creditos(), codigo == 0 ? 1 : 0);
        // The password itself is never printed.
        QVERIFY(!r.erro.contains(QStringLiteral("1234")) && !r.saida.contains(QStringLiteral("1234")));
    }

    // Both programs answer --version with the one version of the build,
    // the window without a display.
    void versao_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::newRow("lote") << "importa-conveniado-lote";
        if (QFileInfo::exists(programa("importa-conveniado")))
            QTest::newRow("janela") << "importa-conveniado";
        QTest::newRow("demo") << "kivo-criar-demo";
    }
    void versao()
    {
        QFETCH(QString, programa);
        const QString caminho = qEnvironmentVariable("KIVO_BIN_DIR") + u'/' + programa;
        const Resultado r = executar({QStringLiteral("--version")},
                                     {{QStringLiteral("DISPLAY"), QString()}, {QStringLiteral("WAYLAND_DISPLAY"), QString()},
                                      {QStringLiteral("QT_QPA_PLATFORM"), QString()}},
                                     caminho);
        QCOMPARE(r.codigo, 0);
        QCOMPARE(r.saida, programa + QStringLiteral(" " KIVO_VERSAO_PROJETO "\n"));
    }
};

QTEST_GUILESS_MAIN(TestLotePasta)
#include "tst_lotepasta.moc"
