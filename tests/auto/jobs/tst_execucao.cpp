// The frame every job runs in: reading the partners' files, the labels and
// the progress bar, the occurrence logs and the end of a run that fails.

#include "apoiotrabalhos.h"

#include "db/erro.h"
#include "jobs/desfechos.h"
#include "jobs/diario.h"
#include "jobs/execucao.h"
#include "jobs/logocorrencia.h"
#include "support/bancoteste.h"
#include "support/operadorteste.h"
#include "support/ourosql.h"
#include "support/sqlserversimulado.h"

#include "db/estado.h"
#include "db/sql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

namespace {

// Tests the import frame ExecucaoImportacao and its helpers without a real job. Each test writes
// input files into a temporary folder and runs the frame with a callback standing in for the job.
// It then checks what the callback saw, the panel's events, the operator's dialogs, the occurrence
// logs and, when a database is used, the rows left behind. LeitorLinhas and ContarLinhas are
// checked on line ends, long lines and encodings, and ExecucaoImportacao::limpar on each cleaning
// mode. The frame is checked on progress, labels, failures, run-level hooks and grouped
// transactions, where several lines share a commit and a failure replays the group's good lines;
// the log writers and the occurrence summary are called directly. init gives every test function a
// new folder and points KIVO_APP_DIR at its app subfolder, where the logs land.
struct Lida {
    qint64 numero;
    QString texto;
    QStringList campos;
    QString arquivo;
};

// Every configuration here writes the loose-points log; only the progress mode and the cleaning
// differ. Callers change further fields on the returned copy.
ExecucaoImportacao::Configuracao configuracao(ProgressoExecucao progresso,
                                              LimpezaLinha limpeza = LimpezaLinha::AparaRemoveTabulacoes)
{
    ExecucaoImportacao::Configuracao c;
    c.arquivoLog = ArquivosLog::PontosAvulso;
    c.progresso = progresso;
    c.limpeza = limpeza;
    return c;
}

// A run over a.txt holding `linhas`, with lines sharing transactions.
struct ExecucaoAgrupada {
    // Members are built in declaration order: painel and estado exist before execucao gets
    // references to them, and opcoes is filled (and a.txt written) before it is passed on.
    // Declaring execucao above them would hand it unconstructed objects.
    ExecucaoAgrupada(const QString& pasta, const QStringList& linhas)
        : opcoes(opcoesDe(pasta, linhas)), execucao(opcoes, estado, painel, configuracaoAgrupada())
    {
    }
    // Writes a.txt into the folder as a side effect and returns options naming only that file.
    static OpcoesImportacao opcoesDe(const QString& pasta, const QStringList& linhas)
    {
        GravarEntrada(pasta, QStringLiteral("a.txt"), linhas);
        OpcoesImportacao o;
        o.pasta = pasta;
        o.arquivos = QStringList{QStringLiteral("a.txt")};
        return o;
    }
    static ExecucaoImportacao::Configuracao configuracaoAgrupada()
    {
        // Grouped lines share one transaction; each test sets the number of lines per group with
        // definirLinhasPorTransacao.
        ExecucaoImportacao::Configuracao c = configuracao(ProgressoExecucao::PorLinha);
        c.linhasAgrupadas = true;
        return c;
    }
    PainelTeste painel;
    EstadoExecucao estado;
    OpcoesImportacao opcoes;
    ExecucaoImportacao execucao;
};

} // namespace

class TestExecucao : public QObject {
    Q_OBJECT

private:
    // Input and application folders live inside the per-test temporary folder; the loose-points
    // log is expected in the application one.
    QString pastaEntrada() const { return m_dir->path() + QStringLiteral("/entrada"); }
    QString pastaAplicacao() const { return m_dir->path() + QStringLiteral("/app"); }
    QString logAvulso() const { return pastaAplicacao() + u'/' + ArquivosLog::PontosAvulso; }

    // Runs the frame over `arquivos` and returns every line the job saw.
    QList<Lida> executar(const QStringList& arquivos, const ExecucaoImportacao::Configuracao& cfg, PainelTeste& painel,
                         EstadoExecucao& estado, bool* concluiu = nullptr)
    {
        OpcoesImportacao opcoes;
        opcoes.pasta = pastaEntrada();
        opcoes.arquivos = arquivos;
        ExecucaoImportacao execucao(opcoes, estado, painel, cfg);
        QList<Lida> vistas;
        const bool ok = execucao.executar([&](LinhaEntrada& l) {
            vistas.append({l.numero, l.texto, l.campos, l.arquivo});
            return true;
        });
        // concluiu is optional; only tests that check the frame's own result pass it.
        if (concluiu)
            *concluiu = ok;
        return vistas;
    }

    // Recreated by init for each test function, so no file carries over between tests.
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The application folder reaches the code under test through this variable; every log the
        // tests read is looked for there.
        qputenv("KIVO_APP_DIR", pastaAplicacao().toLocal8Bit());
        // Clears any error left set by a previous test, since the frame reads failures from this
        // global error.
        Err().limpar();
    }

    void leitura_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("esperado");
        // Each row gives raw file bytes and the lines expected. CR, LF and CR LF each end a line,
        // and a last line without an end still counts.
        QTest::newRow("cr lf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("cr sozinho") << QByteArray("a\rb\r") << QStringList{"a", "b"};
        QTest::newRow("lf sozinho") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::newRow("misturados") << QByteArray("a\r\n\r\nb\rc\nd") << QStringList{"a", "", "b", "c", "d"};
        // LF followed by CR is not a pair: the CR ends a second, empty line.
        QTest::newRow("lf antes de cr sao dois fins") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
        QTest::newRow("ultima sem fim de linha") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        QTest::newRow("arquivo vazio") << QByteArray() << QStringList{};
        // A file holding only a line end has one empty line, while an empty file has none.
        QTest::newRow("so um fim de linha") << QByteArray("\r\n") << QStringList{""};
        QTest::newRow("linhas em branco no fim") << QByteArray("a\r\n\r\n\r\n") << QStringList{"a", "", ""};
        // Bytes that are not valid UTF-8 are read as Windows-1252.
        QTest::newRow("windows-1252") << QByteArray("Jo\xe3o \x80 \x93x\x94 \xc7\xc3O")
                                      << QStringList{QStringLiteral("João € “x” ÇÃO")};
        QTest::newRow("nul e tab ficam") << QByteArray("a\tb\0c", 5) << QStringList{QString::fromUtf16(u"a\tb\0c", 5)};
        // The UTF-8 mark is dropped only at the very start of the file; a file holding only the
        // mark has no lines.
        QTest::newRow("marca utf-8 no inicio sai") << QByteArray("\xEF\xBB\xBF" "1#2\r\n3") << QStringList{"1#2", "3"};
        QTest::newRow("so a marca") << QByteArray("\xEF\xBB\xBF") << QStringList{};
        // Further on, the mark's bytes stay in the line as ordinary characters.
        QTest::newRow("marca fora do inicio fica") << QByteArray("a\r\n\xEF\xBB\xBF" "b")
                                                   << QStringList{"a", QStringLiteral("ï»¿b")};
    }

    void leitura()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, esperado);
        const QString caminho = GravarBytes(pastaEntrada(), QStringLiteral("x.txt"), bytes);
        LeitorLinhas leitor;
        QVERIFY(leitor.abrir(caminho));
        QStringList lidas;
        QString l;
        while (leitor.proxima(l))
            lidas << l;
        // falhou reports a read error, which is distinct from reaching the end.
        QVERIFY(!leitor.falhou());
        QCOMPARE(lidas, esperado);
        // ContarLinhas must give the same count as reading the file line by line.
        QCOMPARE(ContarLinhas(caminho), qint64(esperado.size()));
    }

    // Long lines and line ends that fall on the edge of whatever block the
    // reader fills: a CR LF split across two reads is still one line end.
    void leituraLinhasLongas_data()
    {
        QTest::addColumn<int>("tamanho");
        QTest::addColumn<QByteArray>("fim");
        // Sizes just below, at and above 4 KiB, 64 KiB, 256 KiB and 1 MiB. The line end lands on
        // each side of a block edge, whatever block size the reader uses.
        for (int t : {4095, 4096, 65535, 65536, 65537, 262143, 262144, 262145, 1048575, 1048576}) {
            QTest::addRow("%d cr lf", t) << t << QByteArray("\r\n");
            QTest::addRow("%d cr", t) << t << QByteArray("\r");
        }
        // Past the limit the line comes back empty and flagged, and nothing
        // of it is held.
        QTest::newRow("1 MiB + 1") << 1048577 << QByteArray("\r\n");
        // Far over the limit, with either kind of line end, the lines after it must still come
        // through intact.
        QTest::newRow("3 MB numa linha") << 3 * 1024 * 1024 << QByteArray("\r\n");
        QTest::newRow("3 MB numa linha com cr") << 3 * 1024 * 1024 << QByteArray("\r");
    }

    void leituraLinhasLongas()
    {
        QFETCH(int, tamanho);
        QFETCH(QByteArray, fim);
        QByteArray bytes(tamanho, 'x');
        // After the long line come "y", an empty line and a final "z" without an end, four lines
        // in all.
        bytes += fim + "y" + fim + fim + "z";
        const QString caminho = GravarBytes(pastaEntrada(), QStringLiteral("longa.txt"), bytes);
        LeitorLinhas leitor;
        QVERIFY(leitor.abrir(caminho));
        QStringList lidas;
        QList<bool> longas;
        QString l;
        while (leitor.proxima(l)) {
            lidas << l;
            longas << leitor.linhaLonga();
        }
        QCOMPARE(lidas.size(), 4);
        // The expectation follows LimiteLinha, so each row is judged against the reader's own
        // limit. Only the first line may be flagged long, and then its text is empty.
        const bool longa = tamanho > LeitorLinhas::LimiteLinha;
        QCOMPARE(longas, (QList<bool>{longa, false, false, false}));
        QCOMPARE(lidas[0].size(), longa ? 0 : tamanho);
        QVERIFY(lidas[0].count(u'x') == (longa ? 0 : tamanho));
        QCOMPARE(lidas.mid(1), (QStringList{"y", "", "z"}));
        QCOMPARE(ContarLinhas(caminho), qint64(4));
    }

    void limpeza_data()
    {
        QTest::addColumn<int>("limpeza");
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("esperado");
        // The mode travels through the data table as an int and is cast back in limpeza.
        const int tabs = int(LimpezaLinha::AparaRemoveTabulacoes);
        const int duplos = int(LimpezaLinha::AparaRemoveEspacosDuplos);
        const int nada = int(LimpezaLinha::Nenhuma);
        // Blanks at both ends are trimmed and every tab removed, inner ones too, so "2\t3" becomes
        // "23".
        QTest::newRow("pontos: brancos e tabs") << tabs << QStringLiteral("  1#2\t3#4  ") << QStringLiteral("1#23#4");
        // Only blanks are trimmed: a tab ahead of a blank leaves the blank.
        QTest::newRow("pontos: tab antes de branco") << tabs << QStringLiteral("\t 1#2 \t") << QStringLiteral(" 1#2 ");
        // A line of only tabs ends up empty, and the frame then treats it as a blank line.
        QTest::newRow("pontos: so tabs fica vazia") << tabs << QStringLiteral("\t\t") << QString();
        QTest::newRow("pontos: brancos internos ficam") << tabs << QStringLiteral("a  b") << QStringLiteral("a  b");
        // Ends are trimmed, then each pair of blanks is removed. "JOSE  DA   SILVA" loses the pair
        // after JOSE and one pair of the three before SILVA, giving "JOSEDA SILVA".
        QTest::newRow("fidelidade: pares de brancos saem") << duplos << QStringLiteral("  JOSE  DA   SILVA  ")
                                                            << QStringLiteral("JOSEDA SILVA");
        QTest::newRow("fidelidade: tabs ficam") << duplos << QStringLiteral("a\tb") << QStringLiteral("a\tb");
        // With Nenhuma the text stays exactly as read, blanks and tabs included.
        QTest::newRow("conveniados: como lida") << nada << QStringLiteral("  a\t#b  ") << QStringLiteral("  a\t#b  ");
    }

    void limpeza()
    {
        QFETCH(int, limpeza);
        QFETCH(QString, entrada);
        QFETCH(QString, esperado);
        QCOMPARE(ExecucaoImportacao::limpar(entrada, LimpezaLinha(limpeza)), esperado);
    }

    void linhasEmBrancoContam()
    {
        OperadorTeste op;
        GravarEntrada(pastaEntrada(), QStringLiteral("x.txt"),
                      {QStringLiteral("a#1"), QString(), QStringLiteral("   "), QStringLiteral("b#2#"), QStringLiteral("\t"),
                       QStringLiteral(" c#3 ")});
        PainelTeste painel;
        EstadoExecucao estado;
        bool concluiu = false;
        const QList<Lida> vistas =
            executar({QStringLiteral("x.txt")}, configuracao(ProgressoExecucao::PorLinha), painel, estado, &concluiu);
        QVERIFY(concluiu);
        QCOMPARE(vistas.size(), 3);
        QCOMPARE(vistas[0].numero, 1);
        QCOMPARE(vistas[1].numero, 4);
        QCOMPARE(vistas[2].numero, 6);
        QCOMPARE(vistas[1].campos, (QStringList{"b", "2", ""}));
        QCOMPARE(vistas[2].texto, QStringLiteral("c#3"));
        // Labels use at least two digits, and the frame clears the label at the end.
        QCOMPARE(painel.linhas, (QStringList{"Linha: 01", "Linha: 04", "Linha: 06", ""}));
        // The file index in the info text starts at 0.
        QCOMPARE(painel.infos, (QStringList{"Arquivo 0 de 1 Arq:x.txt", "Processo concluído."}));
        // Blank lines advance the bar too, so it reaches its maximum.
        QCOMPARE(painel.maximos, (QList<qint64>{6}));
        QCOMPARE(painel.valores, (QList<qint64>{0, 1, 2, 3, 4, 5, 6, 0}));
        // The window repaints after each non-blank line and after the file.
        QVERIFY(op.eventosProcessados >= 4);
        // The operator is no longer marked busy once the run is over.
        QVERIFY(!op.ocupado);
        // No occurrence was written, so no log file is left.
        QVERIFY(!QFile::exists(logAvulso()));
    }

    void rotuloDaLinhaComTresDigitos()
    {
        QStringList linhas;
        // 101 lines, so line numbers reach three digits.
        for (int i = 1; i <= 101; ++i)
            linhas << QStringLiteral("%1#x").arg(i);
        GravarEntrada(pastaEntrada(), QStringLiteral("x.txt"), linhas);
        OperadorTeste op;
        PainelTeste painel;
        EstadoExecucao estado;
        executar({QStringLiteral("x.txt")}, configuracao(ProgressoExecucao::PorLinha), painel, estado);
        // Padding to two digits affects only numbers below 10; 100 and 101 are shown in full.
        QCOMPARE(painel.linhas.value(6), QStringLiteral("Linha: 07"));
        QCOMPARE(painel.linhas.value(99), QStringLiteral("Linha: 100"));
        QCOMPARE(painel.linhas.value(100), QStringLiteral("Linha: 101"));
    }

    void doisArquivosProgressoPorLinha()
    {
        OperadorTeste op;
        // Three lines in a.txt and four in b.txt, one of them blank.
        GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), {"1", "2", "3"});
        GravarEntrada(pastaEntrada(), QStringLiteral("b.txt"), {"4", "", "6", "7"});
        PainelTeste painel;
        EstadoExecucao estado;
        const QList<Lida> vistas = executar({QStringLiteral("a.txt"), QStringLiteral("b.txt")},
                                            configuracao(ProgressoExecucao::PorLinha), painel, estado);
        QCOMPARE(vistas.size(), 6);
        QCOMPARE(vistas[3].arquivo, QStringLiteral("b.txt"));
        QCOMPARE(vistas[3].numero, 1); // numbering starts again in each file
        // The maximum grows by the second file's lines when it is opened and
        // the value goes on from where the first file ended.
        QCOMPARE(painel.eventos,
                 (QStringList{"val:0", "info:Arquivo 0 de 2 Arq:a.txt", "max:3", "val:1", "val:2", "val:3",
                              "info:Arquivo 1 de 2 Arq:b.txt", "max:7", "val:4", "val:5", "val:6", "val:7",
                              "info:Processo concluído.", "val:0"}));
    }

    void doisArquivosProgressoPorArquivo()
    {
        OperadorTeste op;
        GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), {"1", "2", "3"});
        GravarEntrada(pastaEntrada(), QStringLiteral("b.txt"), {"4"});
        PainelTeste painel;
        EstadoExecucao estado;
        executar({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, configuracao(ProgressoExecucao::PorArquivo), painel,
                 estado);
        // In PorArquivo mode the maximum is the number of files, set before the first file. The
        // bar advances once per file, after that file's info text.
        QCOMPARE(painel.eventos,
                 (QStringList{"max:2", "val:0", "info:Arquivo 0 de 2 Arq:a.txt", "val:1",
                              "info:Arquivo 1 de 2 Arq:b.txt", "val:2", "info:Processo concluído.", "val:0"}));
    }

    void semArquivoSelecionado()
    {
        OperadorTeste op;
        // A log left by an earlier run goes, even when nothing is read.
        GravarBytes(pastaAplicacao(), ArquivosLog::PontosAvulso, "antigo\r\n");
        PainelTeste painel;
        EstadoExecucao estado;
        bool concluiu = false;
        // An empty file list still finishes normally, with only the completion message.
        const QList<Lida> vistas = executar({}, configuracao(ProgressoExecucao::PorLinha), painel, estado, &concluiu);
        QVERIFY(concluiu);
        QVERIFY(vistas.isEmpty());
        QCOMPARE(painel.infos, QStringList{QStringLiteral("Processo concluído.")});
        QVERIFY(!QFile::exists(logAvulso()));
        QVERIFY(!estado.GerouLog);
        QVERIFY(op.dialogos.isEmpty());
    }

    void linhasVaziasAoTrabalho()
    {
        OperadorTeste op;
        // With cleaning off, the blank line and the blanks around " 3 " reach the job unchanged.
        GravarEntrada(pastaEntrada(), QStringLiteral("c.txt"), {QStringLiteral("1,2"), QString(), QStringLiteral(" 3 ")});
        PainelTeste painel;
        EstadoExecucao estado;
        ExecucaoImportacao::Configuracao cfg = configuracao(ProgressoExecucao::PorArquivo, LimpezaLinha::Nenhuma);
        cfg.arquivoLog = ArquivosLog::Convenio;
        cfg.gravarArquivoLog = true;
        // With linhasVaziasAoTrabalho, blank lines go to the job instead of being skipped. Split
        // on the comma, a blank line gives one empty field.
        cfg.linhasVaziasAoTrabalho = true;
        cfg.separador = u',';
        const QList<Lida> vistas = executar({QStringLiteral("c.txt")}, cfg, painel, estado);
        QCOMPARE(vistas.size(), 3);
        QCOMPARE(vistas[0].campos, (QStringList{"1", "2"}));
        QCOMPARE(vistas[1].campos, QStringList{QString()});
        QCOMPARE(vistas[2].texto, QStringLiteral(" 3 "));
        // The job shows the line label itself once it has checked the line.
        QCOMPARE(painel.linhas, QStringList{QString()});
        // With gravarArquivoLog set, the state records the full path of the Convenio log in the
        // application folder.
        QCOMPARE(estado.ArquivoLog, pastaAplicacao() + QStringLiteral("/LogConvenio.txt"));
    }

    // A run that ends well clears the line counter, whether it ends with
    // "Processo concluído." or with the inconsistency grid over the window.
    void fimComPainelDeInconsistencias_data()
    {
        QTest::addColumn<int>("linhasNaGrade");
        QTest::newRow("grade com linhas") << 2;
        QTest::newRow("grade vazia") << 0;
    }

    void fimComPainelDeInconsistencias()
    {
        QFETCH(int, linhasNaGrade);
        // Overrides the grid's row count and counts how often the inconsistency panel is shown.
        struct PainelComGrade : PainelTeste {
            int linhasGrade() const override { return grade; }
            void mostrarPainelInconsistencia() override { ++mostrado; }
            int grade = 0;
            int mostrado = 0;
        };
        OperadorTeste op;
        GravarEntrada(pastaEntrada(), QStringLiteral("c.txt"), {QStringLiteral("1#2"), QStringLiteral("3#4")});
        PainelComGrade painel;
        painel.grade = linhasNaGrade;
        EstadoExecucao estado;
        ExecucaoImportacao::Configuracao cfg = configuracao(ProgressoExecucao::PorArquivo, LimpezaLinha::Nenhuma);
        cfg.arquivoLog = ArquivosLog::Convenio;
        cfg.gravarArquivoLog = true;
        // painelInconsistencia makes the frame show the grid at the end when it has rows; with
        // none, the run ends with the usual message.
        cfg.painelInconsistencia = true;
        bool concluiu = false;
        executar({QStringLiteral("c.txt")}, cfg, painel, estado, &concluiu);
        QVERIFY(concluiu);
        QCOMPARE(painel.mostrado, linhasNaGrade > 0 ? 1 : 0);
        QCOMPARE(painel.infos.contains(QStringLiteral("Processo concluído.")), linhasNaGrade == 0);
        QVERIFY(painel.linhas.contains(QStringLiteral("Linha: 02")));
        QCOMPARE(painel.linhas.last(), QString());
        QCOMPARE(painel.valor, 0);
        QVERIFY(!op.ocupado);
    }

    void falhaEncerraOTrabalho()
    {
        OperadorTeste op;
        GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), {"1", "2", "3"});
        GravarEntrada(pastaEntrada(), QStringLiteral("b.txt"), {"4"});
        PainelTeste painel;
        EstadoExecucao estado;
        OpcoesImportacao opcoes;
        opcoes.pasta = pastaEntrada();
        opcoes.arquivos = QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")};
        ExecucaoImportacao execucao(opcoes, estado, painel, configuracao(ProgressoExecucao::PorLinha));
        QStringList vistas;
        const bool ok = execucao.executar([&](LinhaEntrada& l) {
            vistas << l.texto;
            if (l.texto == u"2") {
                // The job reports a failure by setting the global error and returning false.
                Err().definir(CodigoErro::CampoNulo, QStringLiteral("teste"), QStringLiteral("nulo"));
                return false;
            }
            return true;
        });
        QVERIFY(!ok);
        QCOMPARE(vistas, (QStringList{"1", "2"}));
        QCOMPARE(op.dialogos.size(), 1);
        QVERIFY(op.dialogos[0].cancelarPermitido);
        // The dialog offers cancel but not repeat.
        QVERIFY(!op.dialogos[0].repetirPermitido);
        QVERIFY(op.dialogos[0].mensagem.contains(QStringLiteral("Campo no banco de dados se encontra nulo.")));
        // The detail joins the error's code and description with " - ".
        QCOMPARE(op.dialogos[0].detalhe, QStringLiteral("94 - nulo"));
        // No "Processo concluído.", and the bar keeps where it stopped.
        QVERIFY(!painel.infos.contains(QStringLiteral("Processo concluído.")));
        QCOMPARE(painel.valor, 1);
        QVERIFY(execucao.resumo().interrompida);
        QVERIFY(!op.ocupado);
        // No error is left set after the run.
        QVERIFY(!Err().existe());
    }

    // A line past the limit: the job logs it and the run goes on; a job
    // that does not handle it stops with a message naming the line.
    void linhaLongaNaExecucao_data()
    {
        QTest::addColumn<bool>("trata");
        QTest::newRow("trabalho registra") << true;
        QTest::newRow("trabalho sem tratamento") << false;
    }
    void linhaLongaNaExecucao()
    {
        QFETCH(bool, trata);
        OperadorTeste op;
        QByteArray bytes = "1#a\r\n" + QByteArray(2 * 1024 * 1024, '#') + "\r\n3#c\r\n";
        GravarBytes(pastaEntrada(), QStringLiteral("l.txt"), bytes);
        PainelTeste painel;
        EstadoExecucao estado;
        OpcoesImportacao opcoes;
        opcoes.pasta = pastaEntrada();
        opcoes.arquivos = QStringList{QStringLiteral("l.txt")};
        auto cfg = configuracao(ProgressoExecucao::PorLinha);
        QList<qint64> longas;
        if (trata)
            cfg.aoLinhaRecusada = [&](LinhaEntrada& l, const QString&) {
                longas << l.numero;
                return l.campos.isEmpty();
            };
        ExecucaoImportacao execucao(opcoes, estado, painel, cfg);
        QList<qint64> vistas;
        const bool ok = execucao.executar([&](LinhaEntrada& l) {
            vistas << l.numero;
            return true;
        });
        QCOMPARE(ok, trata);
        if (trata) {
            QCOMPARE(vistas, (QList<qint64>{1, 3}));
            QCOMPARE(longas, QList<qint64>{2});
            // The maximum still counts the long line.
            QCOMPARE(painel.maximo, 3);
        } else {
            QCOMPARE(vistas, QList<qint64>{1});
            QCOMPARE(op.dialogos.size(), 1);
            // Without a handler the run stops at the long line, and the dialog names its line
            // number.
            QVERIFY2(op.dialogos[0].detalhe.contains(QStringLiteral("A linha 2 do arquivo")), qPrintable(op.dialogos[0].detalhe));
        }
    }

    // Files that are not what they seem. UTF-16 (a spreadsheet's "Unicode
    // text") is refused before any line is read, naming the encoding; valid
    // UTF-8 with characters outside ASCII, or with the UTF-8 mark, is read
    // as UTF-8 and the run says so; anything else is Windows-1252.
    void codificacao_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("recusa");   // the encoding named, empty: read
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<bool>("utf8");
        // UTF-16 files, with or without a mark, and a UTF-32 file with a mark are refused. Each
        // row gives the encoding the dialog must name.
        QTest::newRow("utf-16 le com marca") << QByteArray("\xFF\xFE" "1\0#\0" "2\0\r\0\n\0", 12) << "UTF-16 LE" << QStringList{} << false;
        QTest::newRow("utf-16 be com marca") << QByteArray("\xFE\xFF\0" "1\0#\0" "2", 8) << "UTF-16 BE" << QStringList{} << false;
        QTest::newRow("utf-16 le sem marca") << QByteArray("1\0#\0" "2\0\r\0\n\0" "3\0#\0" "4\0\r\0\n\0", 20) << "UTF-16 LE"
                                             << QStringList{} << false;
        QTest::newRow("utf-16 be sem marca") << QByteArray("\0" "1\0#\0" "2\0\r\0\n\0" "3\0#\0" "4\0\r\0\n", 20) << "UTF-16 BE"
                                             << QStringList{} << false;
        QTest::newRow("utf-32 le com marca") << QByteArray("\xFF\xFE\0\0" "1\0\0\0", 8) << "UTF-32 LE" << QStringList{} << false;
        // Valid UTF-8 with non-ASCII characters is read as UTF-8 and listed in resumo().utf8.
        QTest::newRow("utf-8 com acentos") << QByteArray("1#JOS\xC3\x89 A\xC3\x87\xC3\x83O\r\n2#\xE2\x82\xAC") << QString()
                                           << QStringList{QStringLiteral("1#JOSÉ AÇÃO"), QStringLiteral("2#€")} << true;
        // The UTF-8 mark alone is enough to read the file as UTF-8, even when the rest is ASCII.
        QTest::newRow("marca utf-8 e so ascii") << QByteArray("\xEF\xBB\xBF" "1#ANA") << QString() << QStringList{"1#ANA"} << true;
        QTest::newRow("windows-1252") << QByteArray("1#JOS\xC9 A\xC7\xC3O") << QString()
                                      << QStringList{QStringLiteral("1#JOSÉ AÇÃO")} << false;
        // A UTF-8 sequence cut short is not valid UTF-8, so the file is read as Windows-1252.
        QTest::newRow("utf-8 cortado no fim") << QByteArray("1#JOS\xC3") << QString() << QStringList{QStringLiteral("1#JOSÃ")} << false;
        // Plain ASCII is not reported as UTF-8.
        QTest::newRow("ascii") << QByteArray("1#ANA\r\n") << QString() << QStringList{"1#ANA"} << false;
        // A NUL in one line of several is that line's problem, not the file's.
        QTest::newRow("um nul em quatro linhas") << QByteArray("1#A\r\n2#B\0\r\n3#C\r\n4#D", 19) << QString()
                                                 << QStringList{"1#A", "3#C", "4#D"} << false;
    }

    void codificacao()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, recusa);
        QFETCH(QStringList, linhas);
        QFETCH(bool, utf8);
        OperadorTeste op;
        GravarBytes(pastaEntrada(), QStringLiteral("c.txt"), bytes);
        // The previous run's log, which a refused file leaves alone.
        GravarBytes(pastaAplicacao(), ArquivosLog::PontosAvulso, QByteArray("anterior\r\n"));
        OpcoesImportacao opcoes;
        opcoes.pasta = pastaEntrada();
        opcoes.arquivos = QStringList{QStringLiteral("c.txt")};
        PainelTeste painel;
        EstadoExecucao estado;
        auto cfg = configuracao(ProgressoExecucao::PorLinha, LimpezaLinha::Nenhuma);
        // Refused lines are accepted so the run goes on; only a refused file stops it.
        cfg.aoLinhaRecusada = [](LinhaEntrada&, const QString&) { return true; };
        ExecucaoImportacao execucao(opcoes, estado, painel, cfg);
        QStringList lidas;
        const bool ok = execucao.executar([&](LinhaEntrada& l) {
            lidas << l.texto;
            return true;
        });
        QCOMPARE(lidas, linhas);
        QCOMPARE(ok, recusa.isEmpty());
        if (!recusa.isEmpty()) {
            QCOMPARE(op.dialogos.size(), 1);
            QVERIFY2(op.dialogos[0].detalhe.contains(recusa), qPrintable(op.dialogos[0].detalhe));
            // The file is refused before the old log is removed, so that log stays as it was.
            QCOMPARE(LerBytes(logAvulso()), QByteArray("anterior\r\n"));
        }
        // resumo().utf8 gets an entry for this file only when it was read as UTF-8.
        QCOMPARE(execucao.resumo().utf8.size(), utf8 ? 1 : 0);
    }

    // A control character other than TAB in a field makes the line an
    // occurrence of its own, which names the field; the job never sees it.
    void caractereDeControle_data()
    {
        QTest::addColumn<QByteArray>("linha");
        QTest::addColumn<QString>("recusa");
        // The motive names the field by its 1-based position and gives the character's code in
        // hex.
        QTest::newRow("nul") << QByteArray("1234\0XYZ#2#3", 12) << "Campo 1 com caractere de controle 0x00: linha não importada";
        QTest::newRow("escape no segundo campo") << QByteArray("1#\x1B]0;x\x07#3") << "Campo 2 com caractere de controle 0x1B: linha não importada";
        QTest::newRow("del no terceiro") << QByteArray("1#2#a\x7F") << "Campo 3 com caractere de controle 0x7F: linha não importada";
        // 0x81 has no Windows-1252 character and counts as a control character.
        QTest::newRow("c1 que o windows-1252 nao define") << QByteArray("1#\x81") << "Campo 2 com caractere de controle 0x81: linha não importada";
        // Tab is allowed inside a field, and 0x80 is a printable Windows-1252 character; neither
        // line is refused.
        QTest::newRow("tab e um branco") << QByteArray("1#a\tb#3") << QString();
        QTest::newRow("euro do windows-1252") << QByteArray("1#\x80") << QString();
    }

    void caractereDeControle()
    {
        QFETCH(QByteArray, linha);
        QFETCH(QString, recusa);
        GravarBytes(pastaEntrada(), QStringLiteral("c.txt"), QByteArray("0#ok\r\n") + linha + QByteArray("\r\n9#ok"));
        OpcoesImportacao opcoes;
        opcoes.pasta = pastaEntrada();
        opcoes.arquivos = QStringList{QStringLiteral("c.txt")};
        PainelTeste painel;
        EstadoExecucao estado;
        auto cfg = configuracao(ProgressoExecucao::PorLinha, LimpezaLinha::Nenhuma);
        QStringList recusas;
        // Each refusal is recorded as the line number and the motive; returning true lets the run
        // continue.
        cfg.aoLinhaRecusada = [&](LinhaEntrada& l, const QString& motivo) {
            recusas << QString::number(l.numero) + u' ' + motivo;
            return true;
        };
        ExecucaoImportacao execucao(opcoes, estado, painel, cfg);
        QList<qint64> vistas;
        QVERIFY(execucao.executar([&](LinhaEntrada& l) {
            vistas << l.numero;
            return true;
        }));
        // A refused line never reaches the job.
        QCOMPARE(vistas, recusa.isEmpty() ? (QList<qint64>{1, 2, 3}) : (QList<qint64>{1, 3}));
        QCOMPARE(recusas, recusa.isEmpty() ? QStringList{} : QStringList{QStringLiteral("2 ") + recusa});
    }

    // The run-level hooks: the start one before the first line, the end one
    // once, before "Processo concluído." or after the error dialog of a run
    // that stopped; a failing end hook ends the run through the dialog.
    void ganchosDaExecucao_data()
    {
        QTest::addColumn<QString>("falhaEm"); // "", "linha", "fim"
        QTest::addColumn<QStringList>("eventos");
        // Events in order: the start hook, each line, the end hook with its interrupted flag, and
        // the completion message only on a normal end.
        QTest::newRow("normal") << QString() << QStringList{"inicio", "linha:1", "linha:2", "fim:0", "info:Processo concluído."};
        // A failing line shows the dialog first, then calls the end hook with interrompida 1.
        QTest::newRow("linha falha") << QStringLiteral("linha") << QStringList{"inicio", "linha:1", "dialogo", "fim:1"};
        // A failing end hook runs after every line, with interrompida 0. It leads to the dialog
        // and no completion message.
        QTest::newRow("fim falha") << QStringLiteral("fim") << QStringList{"inicio", "linha:1", "linha:2", "fim:0", "dialogo"};
    }
    void ganchosDaExecucao()
    {
        QFETCH(QString, falhaEm);
        QFETCH(QStringList, eventos);
        // Records the dialog among the events, then answers as the base operator does.
        struct Op : OperadorTeste {
            QStringList* ev = nullptr;
            QString dialogoErro(const DadosErroDialogo& d) override
            {
                *ev << QStringLiteral("dialogo");
                return OperadorTeste::dialogoErro(d);
            }
        } op;
        // Records only the completion message, so other info texts stay out of the event list.
        struct Painel : PainelTeste {
            QStringList* ev = nullptr;
            void definirInfo(const QString& t) override
            {
                PainelTeste::definirInfo(t);
                if (t == TextoProcessoConcluido())
                    *ev << QStringLiteral("info:") + t;
            }
        } painel;
        QStringList vistos;
        op.ev = &vistos;
        painel.ev = &vistos;
        GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), {"1", "2"});
        EstadoExecucao estado;
        OpcoesImportacao opcoes;
        opcoes.pasta = pastaEntrada();
        opcoes.arquivos = QStringList{QStringLiteral("a.txt")};
        ExecucaoImportacao execucao(opcoes, estado, painel, configuracao(ProgressoExecucao::PorLinha));
        execucao.aoIniciarExecucao([&] {
            vistos << QStringLiteral("inicio");
            return true;
        });
        execucao.aoEncerrarExecucao([&](bool interrompida) {
            vistos << QStringLiteral("fim:%1").arg(int(interrompida));
            if (falhaEm == u"fim") {
                Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("teste"), QStringLiteral("drop falhou"));
                return false;
            }
            return true;
        });
        const bool ok = execucao.executar([&](LinhaEntrada& l) {
            vistos << QStringLiteral("linha:") + l.texto;
            if (falhaEm == u"linha") {
                Err().definir(CodigoErro::CampoNulo, QStringLiteral("teste"), QStringLiteral("nulo"));
                return false;
            }
            return true;
        });
        QCOMPARE(ok, falhaEm.isEmpty());
        QCOMPARE(vistos, eventos);
    }

    // A line that stops with its transaction open: the transaction is rolled
    // back before the operator is asked, and nothing of the line stays.
    void falhaDesfazATransacaoAberta_data() { AdicionarProdutos(); }
    void falhaDesfazATransacaoAberta()
    {
        QFETCH(QString, produto);
        OperadorTeste op;
        BancoTeste banco;
        QVERIFY2(banco.criar(produto, false), qPrintable(banco.erro()));
        QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_LINHA (CD INT)")));
        GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), {"1", "2", "3"});
        PainelTeste painel;
        EstadoExecucao estado;
        OpcoesImportacao opcoes;
        opcoes.pasta = pastaEntrada();
        opcoes.arquivos = QStringList{QStringLiteral("a.txt")};
        ExecucaoImportacao execucao(opcoes, estado, painel, configuracao(ProgressoExecucao::PorLinha));
        bool abertaNoDialogo = true;
        // This operator, made after op, is the one the dialog reaches. It records whether a
        // transaction was still open when the dialog came.
        struct Op : OperadorTeste {
            bool* aberta = nullptr;
            QString dialogoErro(const DadosErroDialogo& d) override
            {
                *aberta = Global().Conexao.emTransacao();
                return OperadorTeste::dialogoErro(d);
            }
        } opDialogo;
        opDialogo.aberta = &abertaNoDialogo;
        const bool ok = execucao.executar([&](LinhaEntrada& l) {
            ConexaoBanco& c = Global().Conexao;
            if (!c.iniciarTransacao())
                return false;
            if (!Inserir(QStringLiteral("T_LINHA"), RegistroSql().inteiro(QStringLiteral("CD"), l.texto.toInt())))
                return false;
            if (l.texto == u"2") {
                Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("teste"), QStringLiteral("log"));
                return false; // stops with the transaction open
            }
            return c.confirmarTransacao();
        });
        QVERIFY(!ok);
        // The frame rolled the transaction back before the dialog was shown.
        QVERIFY(!abertaNoDialogo);
        QCOMPARE(opDialogo.dialogos.size(), 1);
        QCOMPARE(opDialogo.dialogos[0].detalhe, QStringLiteral("75 - log"));
        QVERIFY(!Global().Conexao.emTransacao());
        QCOMPARE(banco.linhas(QStringLiteral("SELECT CD FROM T_LINHA")), (QList<QVariantList>{{1}}));
    }

    // Lines sharing a transaction. Each line writes its row; odd lines also
    // write an occurrence; line 5 writes its row and its occurrence, then
    // fails. The run stops at line 5 as it would committing every line:
    // lines 1 to 4 are in the database (run a second time without line 5,
    // whose row is undone), the log has each occurrence once, in order, line
    // 5's included, and nothing is left open when the operator is asked.
    void grupoComLinhaQueFalha_data() { AdicionarProdutos(); }
    void grupoComLinhaQueFalha()
    {
        QFETCH(QString, produto);
        BancoTeste banco;
        QVERIFY2(banco.criar(produto, false), qPrintable(banco.erro()));
        QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_LINHA (CD INT)")));
        // 50 lines per transaction, so all six lines would fall in one group.
        Global().Conexao.definirLinhasPorTransacao(50);
        const QStringList linhas{"1", "2", "3", "4", "5", "6"};
        struct Op : OperadorTeste {
            bool aberta = true;
            QString dialogoErro(const DadosErroDialogo& d) override
            {
                aberta = Global().Conexao.emTransacao();
                return OperadorTeste::dialogoErro(d);
            }
        } op;
        ExecucaoAgrupada r(pastaEntrada(), linhas);
        PainelTeste& painel = r.painel;
        EstadoExecucao& estado = r.estado;
        ExecucaoImportacao& execucao = r.execucao;
        QList<qint64> rodadas;
        const bool ok = execucao.executar([&](LinhaEntrada& l) {
            rodadas << l.numero;
            const int n = l.texto.toInt();
            // The job changes a field; the replay still writes the right rows, because they come
            // from l.texto.
            l.campos[0] = QStringLiteral("mudado"); // what a job may do to its fields
            if (!Inserir(QStringLiteral("T_LINHA"), RegistroSql().inteiro(QStringLiteral("CD"), n)))
                return false;
            // Odd lines write an occurrence into the run's log inside the same group.
            if (n % 2 == 1 && !GravaLogPontosAvulso(execucao.caminhoLog(), QStringLiteral("impar %1").arg(l.texto),
                                                    {l.texto}, estado))
                return false;
            if (n == 5) {
                Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("teste"), QStringLiteral("quinta"));
                return false;
            }
            return true;
        });
        QVERIFY(!ok);
        QCOMPARE(op.dialogos.size(), 1);
        QCOMPARE(op.dialogos[0].detalhe, QStringLiteral("75 - quinta"));
        QVERIFY(!op.aberta);
        QVERIFY(!Global().Conexao.emTransacao());
        QCOMPARE(banco.linhas(QStringLiteral("SELECT CD FROM T_LINHA ORDER BY CD")),
                 (QList<QVariantList>{{1}, {2}, {3}, {4}}));
        QCOMPARE(LinhasLog(execucao.caminhoLog()), (QStringList{QStringLiteral("1\t\t\t\t\timpar 1"), QStringLiteral("3\t\t\t\t\timpar 3"),
                                                      QStringLiteral("5\t\t\t\t\timpar 5")}));
        QCOMPARE(rodadas, (QList<qint64>{1, 2, 3, 4, 5, 1, 2, 3, 4}));
        QCOMPARE(execucao.resumo().linhaParada, 5);
        QCOMPARE(painel.linhas.last(), TextoLinha(5));
        QVERIFY(estado.GerouLog && estado.GerouLogPontosAvulso);
    }

    // Changes held for the group's commit (on a server; SQLite and lines
    // alone write at once) must leave every row as the lines, run one by
    // one, would have left it. Each line is "op#row#value": i inserts the
    // row, u sets its name, a date and N = row, n sets N (a CHECK refuses
    // 100 and more), s sets the notes, z sets them null, a appends to
    // them, l writes what is held and logs the row as it reads it. A
    // change refused gets its line's occurrence "recusada".
    void alteracoesRetidas_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QStringList>("esperado");    // CD|NOME|N|OBS of every row
        QTest::addColumn<QStringList>("ocorrencias");
        // Rows present before the run, written as CD|NOME|N|OBS with NULL for a null value.
        const QStringList inicio{"1|um|1|NULL", "2|dois|2|obs", "3|tres|3|NULL"};
        for (const QString& produto : ProdutosTeste()) {
            // caso builds the expected rows: each changed row replaces the start row with the same
            // CD, or is appended when its CD is new.
            const auto caso = [&](const char* nome, const QStringList& linhas, const QStringList& mudadas,
                                  const QStringList& ocorrencias) {
                QStringList esperado = inicio;
                for (const QString& m : mudadas) {
                    // indexOf with a regular expression needs a whole-string match, so the key 7
                    // cannot match a row whose CD is 17.
                    const qsizetype i = esperado.indexOf(QRegularExpression(QRegularExpression::escape(m.section(u'|', 0, 0)) + QStringLiteral("\\|.*")));
                    if (i >= 0)
                        esperado[i] = m;
                    else
                        esperado << m;
                }
                QTest::addRow("%s %s", qPrintable(produto), nome) << produto << linhas << esperado << ocorrencias;
            };
            // The insert gives N 0 and OBS "ini". The update sets NOME to SETE and N to the row's
            // CD, 7, and the two appends give "inixy".
            caso("inserida e alterada no grupo", {"i#7#sete", "u#7#SETE", "a#7#x", "a#7#y"}, {"7|SETE|7|inixy"}, {});
            // The update finds no row 8 and changes nothing; the later insert stands alone with
            // its own values.
            caso("alterada antes de existir", {"u#8#oito", "i#8#novo"}, {"8|novo|0|ini"}, {});
            // Appending to a null value gives the text alone: row 3 becomes "x", then "xz", while
            // row 2 becomes "obsy".
            caso("textos no fim de nulo e de texto", {"a#3#x", "a#2#y", "a#3#z"}, {"3|tres|3|xz", "2|dois|2|obsy"}, {});
            // Row 1 is set to "p", gets "q" appended, then NOME UM. Row 2 gets "r" appended, then
            // the set to "t" replaces it. Row 3 is set null, then gets "w".
            caso("definida, anexada e anulada", {"s#1#p", "a#1#q", "a#2#r", "s#2#t", "z#3#", "a#3#w", "u#1#UM"},
                 {"1|UM|1|pq", "2|dois|2|t", "3|tres|3|w"}, {});
            caso("recusada so na sua linha", {"u#1#A", "n#2#500", "u#3#C", "a#2#k"},
                 {"1|A|1|NULL", "2|dois|2|obsk", "3|C|3|NULL"}, {"2\t\t\t\t\trecusada"});
            caso("linha le o que o grupo reteve", {"u#1#X", "a#1#m", "l#1#", "a#1#n"}, {"1|X|1|mn"},
                 {"3\t\t\t\t\tX/m"});
            caso("leitura depois de recusa", {"n#2#500", "a#2#v", "l#2#"}, {"2|dois|2|obsv"},
                 {"1\t\t\t\t\trecusada", "3\t\t\t\t\tdois/obsv"});
        }
    }
    void alteracoesRetidas()
    {
        QFETCH(QString, produto);
        QFETCH(QStringList, linhas);
        QFETCH(QStringList, esperado);
        QFETCH(QStringList, ocorrencias);
        OperadorTeste op;
        BancoTeste banco;
        QVERIFY2(banco.criar(produto, false), qPrintable(banco.erro()));
        QVERIFY(banco.executar(QStringLiteral(
            "CREATE TABLE T_ALT (CD INT NOT NULL, NOME VARCHAR(20), N INT CHECK (N < 100), OBS VARCHAR(200), DT DATE)")));
        QVERIFY(banco.executar(QStringLiteral(
            "INSERT INTO T_ALT (CD, NOME, N, OBS) VALUES (1, 'um', 1, NULL), (2, 'dois', 2, 'obs'), (3, 'tres', 3, NULL)")));
        Global().Conexao.definirLinhasPorTransacao(50);
        ExecucaoAgrupada r(pastaEntrada(), linhas);
        ExecucaoImportacao& execucao = r.execucao;
        const QString tabela = QStringLiteral("T_ALT");
        const bool ok = execucao.executar([&](LinhaEntrada& l) {
            // Fields: operation, row key CD and value; missing fields read as empty.
            const QString op = l.campos.value(0);
            const qint64 cd = l.campos.value(1).toLongLong();
            const QString valor = l.campos.value(2);
            const RegistroSql chave = RegistroSql().inteiro(QStringLiteral("CD"), cd);
            // Occurrences carry the line number as their only field, so each log line is the
            // number, four empty columns and the text.
            const auto ocorrencia = [&](const QString& texto) {
                return GravaLogPontosAvulso(execucao.caminhoLog(), texto, {QString::number(l.numero)}, r.estado);
            };
            bool gravou = true;
            if (op == u"i") {
                gravou = execucao.inserirNoGrupo(tabela, RegistroSql()
                                                             .inteiro(QStringLiteral("CD"), cd)
                                                             .texto(QStringLiteral("NOME"), valor)
                                                             .inteiro(QStringLiteral("N"), 0)
                                                             .texto(QStringLiteral("OBS"), QStringLiteral("ini")));
            } else if (op == u"u") {
                gravou = execucao.alterarNoGrupo(tabela, RegistroSql()
                                                             .texto(QStringLiteral("NOME"), valor)
                                                             .data(QStringLiteral("DT"), QDate(2024, 5, 1))
                                                             .inteiro(QStringLiteral("N"), cd),
                                                 chave);
            } else if (op == u"n") {
                gravou = execucao.alterarNoGrupo(tabela, RegistroSql().inteiro(QStringLiteral("N"), valor.toLongLong()), chave);
            } else if (op == u"s") {
                gravou = execucao.alterarNoGrupo(tabela, RegistroSql().texto(QStringLiteral("OBS"), valor), chave);
            } else if (op == u"z") {
                gravou = execucao.alterarNoGrupo(tabela, RegistroSql().nulo(QStringLiteral("OBS")), chave);
            } else if (op == u"a") {
                gravou = execucao.anexarNoGrupo(tabela, QStringLiteral("OBS"), valor, chave);
            } else if (op == u"l") {
                Registros rs;
                // Held changes are written first so the select sees them; a failure here stops the
                // run.
                if (!execucao.gravarRetidos()
                    || !ConsultarSql(ComandoSql(QStringLiteral("SELECT NOME, OBS FROM T_ALT WHERE CD = ?"), {ValorSql::inteiro(cd)}), rs))
                    return false;
                return ocorrencia(rs.linhas().value(0).value(0).toString() + u'/' + rs.linhas().value(0).value(1).toString());
            }
            // A refused change becomes an occurrence and the run goes on; only a failed log write
            // stops it.
            return gravou || ocorrencia(QStringLiteral("recusada"));
        });
        QVERIFY(ok);
        QStringList obtido;
        for (const QVariantList& l : banco.linhas(QStringLiteral("SELECT CD, NOME, N, OBS FROM T_ALT ORDER BY CD"))) {
            QStringList partes;
            for (const QVariant& v : l)
                partes << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            obtido << partes.join(u'|');
        }
        QCOMPARE(obtido, esperado);
        QCOMPARE(LinhasLog(execucao.caminhoLog()), ocorrencias);
        // The date went in as a date wherever a line set it.
        const QVariant datas = banco.valor(QStringLiteral("SELECT COUNT(*) FROM T_ALT WHERE DT IS NOT NULL AND DT <> '2024-05-01'"));
        QCOMPARE(datas.toInt(), 0);
    }

    // Rows held for the commit whose records leave out different columns
    // (an empty value goes to the table's default) share their statement
    // on a server, and each row gets the default only where it left the
    // column out, as a row written at once does.
    void insercoesComColunasOmitidas_data() { AdicionarProdutos(); }
    void insercoesComColunasOmitidas()
    {
        QFETCH(QString, produto);
        OperadorTeste op;
        BancoTeste banco;
        QVERIFY2(banco.criar(produto, false), qPrintable(banco.erro()));
        QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_INS (CD INT NOT NULL, A VARCHAR(5) DEFAULT 'pad', B INT DEFAULT 7)")));
        Global().Conexao.definirLinhasPorTransacao(50);
        ExecucaoAgrupada r(pastaEntrada(), {"1#x#1", "2##2", "3#y#", "4##"});
        const bool ok = r.execucao.executar([&](LinhaEntrada& l) {
            RegistroSql reg;
            // An empty text for A is the value that goes to the column's default.
            reg.inteiro(QStringLiteral("CD"), l.campos[0].toLongLong()).texto(QStringLiteral("A"), l.campos[1]);
            if (l.campos[2].isEmpty())
                reg.nulo(QStringLiteral("B"));
            else
                reg.inteiro(QStringLiteral("B"), l.campos[2].toLongLong());
            return r.execucao.inserirNoGrupo(QStringLiteral("T_INS"), reg);
        });
        QVERIFY(ok);
        QCOMPARE(banco.linhas(QStringLiteral("SELECT CD, A, B FROM T_INS ORDER BY CD")),
                 (QList<QVariantList>{{1, "x", 1}, {2, "pad", 2}, {3, "y", 7}, {4, "pad", 7}}));
    }

    // A job that reads ahead under the locks of its group's transaction
    // is shown the lines with that transaction open; when the group ends
    // early (its time is up after line 2), the lines left are shown again
    // in the next group's transaction. SQLite reads nothing ahead.
    void leituraAdianteNaTransacao_data() { AdicionarProdutos(); }
    void leituraAdianteNaTransacao()
    {
        QFETCH(QString, produto);
        OperadorTeste op;
        BancoTeste banco;
        QVERIFY2(banco.criar(produto, false), qPrintable(banco.erro()));
        QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_LINHA (CD INT)")));
        // Groups of five lines: without the time limit, all five would share one transaction.
        Global().Conexao.definirLinhasPorTransacao(5);
        QStringList leituras; // first line shown, and whether a transaction was open
        ExecucaoImportacao::Configuracao cfg = ExecucaoAgrupada::configuracaoAgrupada();
        cfg.lerAdianteNaTransacao = true;
        cfg.aoLerAdiante = [&](const QList<LinhaEntrada>& linhas) {
            // Records the first line shown and whether a transaction was open (1) at that moment.
            leituras << QStringLiteral("%1 %2").arg(linhas.first().numero).arg(Global().Conexao.emTransacao());
        };
        OpcoesImportacao opcoes = ExecucaoAgrupada::opcoesDe(pastaEntrada(), {"1", "2", "3", "4", "5"});
        PainelTeste painel;
        EstadoExecucao estado;
        ExecucaoImportacao execucao(opcoes, estado, painel, cfg);
        const bool ok = execucao.executar([&](LinhaEntrada& l) {
            if (l.numero == 2)
                QThread::msleep(ExecucaoImportacao::TempoMaximoGrupoMs + 20);
            return Inserir(QStringLiteral("T_LINHA"), RegistroSql().inteiro(QStringLiteral("CD"), l.numero));
        });
        QVERIFY(ok);
        const QStringList esperadas = banco.ehPostgres() ? QStringList{"1 1", "3 1"} : QStringList{};
        QCOMPARE(leituras, esperadas);
        QCOMPARE(banco.valor(QStringLiteral("SELECT COUNT(*) FROM T_LINHA")).toInt(), 5);
    }

    // Groups end at the configured number of lines: while line 5 runs in
    // groups of 3, another connection sees lines 1 to 3 and not line 4;
    // the end of the file commits the rest.
    void grupoTemLimiteDeLinhas_data() { AdicionarProdutos(); }
    void grupoTemLimiteDeLinhas()
    {
        QFETCH(QString, produto);
        OperadorTeste op;
        BancoTeste banco;
        QVERIFY2(banco.criar(produto, false), qPrintable(banco.erro()));
        QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_LINHA (CD INT)")));
        Global().Conexao.definirLinhasPorTransacao(3);
        const QStringList linhas{"1", "2", "3", "4", "5", "6", "7"};
        ExecucaoAgrupada r(pastaEntrada(), linhas);
        ExecucaoImportacao& execucao = r.execucao;
        int vistasNaQuinta = -1;
        {
            // Another session on the same database.
            QSqlDatabase outra = QSqlDatabase::cloneDatabase(Global().Conexao.banco(), QStringLiteral("outra_sessao"));
            QVERIFY2(outra.open(), qPrintable(outra.lastError().text()));
            const bool ok = execucao.executar([&](LinhaEntrada& l) {
                if (l.texto == u"5") {
                    QSqlQuery q(outra);
                    if (q.exec(QStringLiteral("SELECT COUNT(*) FROM T_LINHA")) && q.next())
                        vistasNaQuinta = q.value(0).toInt();
                }
                return Inserir(QStringLiteral("T_LINHA"), RegistroSql().inteiro(QStringLiteral("CD"), l.texto.toInt()));
            });
            QVERIFY(ok);
            // The QSqlDatabase handle leaves scope before removeDatabase, which Qt needs in order
            // to drop the connection.
            outra.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("outra_sessao"));
        QCOMPARE(vistasNaQuinta, 3);
        // The last, partial group is committed at the end of the file.
        QCOMPARE(banco.valor(QStringLiteral("SELECT COUNT(*) FROM T_LINHA")).toInt(), 7);
        QVERIFY(op.dialogos.isEmpty());
    }

    // SQL Server ends a deadlock's victim's transaction by itself and goes
    // on in autocommit: the commit of the group finds no transaction open,
    // undoes what it can and stops at the group's first line, instead of
    // marking lines that are no longer in the database.
    void grupoDesfeitoPeloServidor()
    {
        BancoTeste banco;
        QVERIFY2(banco.criar(QStringLiteral("SQLITE"), false), qPrintable(banco.erro()));
        Global().Conexao.definirLinhasPorTransacao(3);
        OperadorTeste op;
        const QStringList linhas{"1", "2", "3", "4"};
        // The simulator records every statement sent and answers those matching its patterns.
        SqlServerSimulado sim;
        // @@TRANCOUNT answers 0, as after the server has ended the transaction on its own.
        sim.responderValor(QStringLiteral("^SELECT @@TRANCOUNT$"), 0);
        ExecucaoAgrupada r(pastaEntrada(), linhas);
        ExecucaoImportacao& execucao = r.execucao;
        const bool ok = execucao.executar([&](LinhaEntrada& l) {
            return Inserir(QStringLiteral("T_LINHA"), RegistroSql().inteiro(QStringLiteral("CD"), l.texto.toInt()));
        });
        QVERIFY(!ok);
        QCOMPARE(op.dialogos.size(), 1);
        QVERIFY2(op.dialogos[0].detalhe.contains(QStringLiteral("desfez a transação das linhas 1 a 3")),
                 qPrintable(op.dialogos[0].detalhe));
        QCOMPARE(execucao.resumo().linhaParada, 1);
        // No COMMIT is sent, the last command is the rollback, and the first group's three inserts
        // were issued.
        QCOMPARE(sim.comandos.filter(QStringLiteral("COMMIT")), QStringList());
        QCOMPARE(sim.comandos.last(), QStringLiteral("ROLLBACK TRANSACTION"));
        QCOMPARE(sim.comandos.filter(QStringLiteral("Insert Into T_LINHA")).size(), 3);
    }

    // The journal under the SQL Server dialect: the table made (and given
    // the log's length) under its key's lock, a new entry whose ID is taken
    // under that lock, the marks with the log's length, and a resumed file.
    // Every statement is T-SQL.
    void diarioNoSqlServer()
    {
        BancoTeste banco;
        QVERIFY2(banco.criar(QStringLiteral("SQLITE"), false), qPrintable(banco.erro()));
        // One line per transaction.
        Global().Conexao.definirLinhasPorTransacao(1);
        OperadorTeste op;
        GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), {"1", "2"});
        GravarEntrada(pastaEntrada(), QStringLiteral("b.txt"), {"3", "4", "5"});
        QString hashB;
        qint64 tamanhoB = 0;
        // Hash and size of b.txt; the simulated journal look-up is keyed on this hash.
        QVERIFY(ResumoArquivo(pastaEntrada() + QStringLiteral("/b.txt"), hashB, tamanhoB));
        QStringList comandos;
        {
            SqlServerSimulado sim;
            // The journal holds an interrupted entry for b.txt with ULTIMA_LINHA 1, so b.txt is
            // offered for resuming.
            sim.responder(QStringLiteral("HASH_ARQUIVO = '%1'").arg(hashB),
                          {"ID", "SITUACAO", "ULTIMA_LINHA", "INICIO", "FIM", "CD_USU", "TAMANHO_LOG"},
                          {{7, QStringLiteral("INTERROMPIDO"), 1, QStringLiteral("2024-05-20 10:00:00"), QVariant(), 7, 0}});
            // Both forms of the highest-ID query answer 7.
            sim.responderValor(QStringLiteral("^SELECT MAX\\(ID\\)"), 7);
            sim.responderValor(QStringLiteral("^SELECT Max\\(ID\\) as UltCod"), 7);
            OpcoesImportacao opcoes;
            opcoes.pasta = pastaEntrada();
            opcoes.arquivos = QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")};
            opcoes.diario = true;
            // Every repeated file is resumed, with no question asked.
            opcoes.decidirRepeticao = [](const QString&, const SituacaoDiario&) { return DecisaoRepeticao::Retomar; };
            PainelTeste painel;
            EstadoExecucao estado;
            ExecucaoImportacao execucao(opcoes, estado, painel, configuracao(ProgressoExecucao::PorLinha));
            QVERIFY(execucao.executar([&](LinhaEntrada& l) {
                return Inserir(QStringLiteral("T_LINHA"), RegistroSql().inteiro(QStringLiteral("CD"), l.texto.toInt()));
            }));
            QCOMPARE(execucao.resumo().retomados.size(), 1);
            // The commands are copied before the simulator leaves scope.
            comandos = sim.comandos;
        }
        QVERIFY(op.dialogos.isEmpty());
        // What changes from run to run: the time and the folder.
        static const QRegularExpression agora(QStringLiteral("'\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d'"));
        // Timestamps and the input folder are replaced by fixed markers so the list matches the
        // golden file from run to run.
        for (QString& c : comandos)
            c.replace(agora, QStringLiteral("'<agora>'")).replace(pastaEntrada(), QStringLiteral("<pasta>"));
        QVERIFY(CompararOuro(QStringLiteral("diario.sql"), comandos));
        // Transaction statements are left out before the T-SQL check; every other command must
        // pass it.
        const QStringList falhas = VerificarTsql(ComandosSemTransacao(comandos));
        QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(u'\n')));
    }

    // The operator's "Repetir" cannot restart a job: the job ends all the same.
    void falhaComRespostaRepetirTambemEncerra()
    {
        OperadorTeste op;
        // The operator answers the dialog with REPETIR.
        op.respostas << QStringLiteral("REPETIR");
        GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), {"1", "2"});
        PainelTeste painel;
        EstadoExecucao estado;
        OpcoesImportacao opcoes;
        opcoes.pasta = pastaEntrada();
        opcoes.arquivos = QStringList{QStringLiteral("a.txt")};
        ExecucaoImportacao execucao(opcoes, estado, painel, configuracao(ProgressoExecucao::PorLinha));
        int chamadas = 0;
        QVERIFY(!execucao.executar([&](LinhaEntrada&) {
            ++chamadas;
            Err().definir(5, QStringLiteral("teste"), QStringLiteral("x"));
            return false;
        }));
        // The job ran once, so the answer did not rerun the line.
        QCOMPARE(chamadas, 1);
        QCOMPARE(op.dialogos.size(), 1);
    }

    void arquivoQueNaoAbre()
    {
        OperadorTeste op;
        GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), {"1"});
        PainelTeste painel;
        EstadoExecucao estado;
        // Starts true so the check shows the frame set it to false.
        bool concluiu = true;
        const QList<Lida> vistas = executar({QStringLiteral("a.txt"), QStringLiteral("sumiu.txt")},
                                            configuracao(ProgressoExecucao::PorLinha), painel, estado, &concluiu);
        QVERIFY(!concluiu);
        // a.txt was read in full before the missing file stopped the run.
        QCOMPARE(vistas.size(), 1);
        QCOMPARE(op.dialogos.size(), 1);
        QVERIFY(op.dialogos[0].detalhe.contains(QStringLiteral("sumiu.txt")));
        QVERIFY(!painel.infos.contains(QStringLiteral("Processo concluído.")));
    }

    void arquivoComCaminhoCompleto()
    {
        OperadorTeste op;
        const QString outro = m_dir->path() + QStringLiteral("/outra pasta");
        // A full path outside the input folder is used as given.
        const QString caminho = GravarEntrada(outro, QStringLiteral("z.txt"), {"1"});
        PainelTeste painel;
        EstadoExecucao estado;
        const QList<Lida> vistas = executar({caminho}, configuracao(ProgressoExecucao::PorLinha), painel, estado);
        QCOMPARE(vistas.size(), 1);
        // The info text shows only the file name, not the path.
        QCOMPARE(painel.infos.value(0), QStringLiteral("Arquivo 0 de 1 Arq:z.txt"));
    }

    void cabecalhosELinhasDosLogs_data()
    {
        QTest::addColumn<QString>("escritor");
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QByteArray>("esperado");
        QTest::addColumn<QString>("marca");
        // Each row gives the writer, the log file, the exact bytes expected and the one flag that
        // must be set.
        QTest::newRow("pontos") << "pontos" << ArquivosLog::Pontos
                                << QByteArray("Filial\tcnpj\tcartao\tData\tvalor\tcupom\tOcorrencia\r\n"
                                              "12\t0\t777\t05/11/2008\t0\t\tQuantidade de Dados insufici\xeante\r\n"
                                              "1\t2\t3\t4\t5\t6\tCliente n\xe3o encontrado\r\n")
                                << "pontos";
        QTest::newRow("avulso") << "avulso" << ArquivosLog::PontosAvulso
                                << QByteArray("num cartao\tnum controle\tpontos\tdata\tmotibo\tOcorrencia\r\n"
                                              "12\t0\t777\t05/11/2008\t0\tQuantidade de Dados insufici\xeante\r\n"
                                              "1\t2\t3\t4\t5\tCliente n\xe3o encontrado\r\n")
                                << "avulso";
        QTest::newRow("convenio") << "convenio" << ArquivosLog::Convenio
                                  << QByteArray("CNPJ        \tLinha\tOcorr\xeancia                \tNome do arquivo\r\n"
                                                "12\t0\t777\t05/11/2008\r\n"
                                                "1\t2\t3\t4\r\n")
                                  << "convenio";
        // The Convenio writer aimed at the Mensagem file writes the same header but sets the
        // Mensagem flag, so the flag follows the file named in estado.ArquivoLog.
        QTest::newRow("mensagem") << "convenio" << ArquivosLog::Mensagem
                                  << QByteArray("CNPJ        \tLinha\tOcorr\xeancia                \tNome do arquivo\r\n"
                                                "12\t0\t777\t05/11/2008\r\n"
                                                "1\t2\t3\t4\r\n")
                                  << "mensagem";
        QTest::newRow("fidelidade") << "fidelidade" << ArquivosLog::Fidelidade
                                    << QByteArray("Linha\tNr. Cart\xe3o\tOcorr\xeancia\tNome do arquivo\r\n"
                                                  "12\t0\t777\t05/11/2008\r\n"
                                                  "1\t2\t3\t4\r\n")
                                    << "fidelidade";
    }

    void cabecalhosELinhasDosLogs()
    {
        QFETCH(QString, escritor);
        QFETCH(QString, arquivo);
        QFETCH(QByteArray, esperado);
        QFETCH(QString, marca);
        EstadoExecucao estado;
        const QString caminho = pastaAplicacao() + u'/' + arquivo;
        QDir().mkpath(pastaAplicacao());
        // The Convenio and Fidelidade writers take no path and write to estado.ArquivoLog.
        estado.ArquivoLog = caminho;
        // A short line first (its missing fields become empty columns), then
        // a full one.
        const QStringList curta{"12", "0", "777", "05/11/2008", "0"};
        // Seven fields: the pontos log keeps six of them and the avulso log five, dropping the
        // rest.
        const QStringList cheia{"1", "2", "3", "4", "5", "6", "7"};
        const qint64 antes = OcorrenciasGravadas();
        if (escritor == u"pontos") {
            QVERIFY(GravaLogPontos(caminho, QStringLiteral("Quantidade de Dados insuficiênte"), curta, estado));
            QVERIFY(GravaLogPontos(caminho, QStringLiteral("Cliente não encontrado"), cheia, estado));
        } else if (escritor == u"avulso") {
            QVERIFY(GravaLogPontosAvulso(caminho, QStringLiteral("Quantidade de Dados insuficiênte"), curta, estado));
            QVERIFY(GravaLogPontosAvulso(caminho, QStringLiteral("Cliente não encontrado"), cheia, estado));
        } else if (escritor == u"convenio") {
            // These writers take a ready line of text and write it after the header as it is.
            QVERIFY(GravaLogConvenio(curta.mid(0, 4).join(u'\t'), estado));
            QVERIFY(GravaLogConvenio(cheia.mid(0, 4).join(u'\t'), estado));
        } else {
            QVERIFY(GravaLogFidelidade(curta.mid(0, 4).join(u'\t'), estado));
            QVERIFY(GravaLogFidelidade(cheia.mid(0, 4).join(u'\t'), estado));
        }
        QCOMPARE(LerBytes(caminho), esperado);
        // Every row written counts as one occurrence.
        QCOMPARE(OcorrenciasGravadas() - antes, qint64(2));
        QVERIFY(estado.GerouLog);
        QCOMPARE(estado.GerouLogPontos, marca == u"pontos");
        QCOMPARE(estado.GerouLogPontosAvulso, marca == u"avulso");
        QCOMPARE(estado.GerouLogConvenio, marca == u"convenio");
        QCOMPARE(estado.GerouLogMensagem, marca == u"mensagem");
        QCOMPARE(estado.GerouLogFidelidade, marca == u"fidelidade");
    }

    // Texts that carry the line's own data would make the summary hold and
    // list one text a line: past the first texts, the rest are counted
    // together, and nothing is lost from the total. A group undone takes
    // its counts with it.
    void textosDeOcorrenciaLimitados()
    {
        // Starts a fresh count; the same call at the end leaves a clean count for later tests.
        IniciarContagemDesfechos();
        qint64 registradas = 0;
        for (int i = 0; i < 300; ++i) {
            // A common text from the start, then one text per line.
            RegistrarOcorrencia(i % 10 == 0 ? QStringLiteral("Convenio não encontrado.")
                                            : QStringLiteral("Matricula não encontrada. Matricula: %1").arg(i));
            ++registradas;
            if (i % 50 == 49)
                ConfirmarDesfechos();
        }
        RegistrarOcorrencia(QStringLiteral("Desfeita"));
        // The text registered after the last confirmation is discarded together with its count.
        DescartarDesfechos();
        const ContagemDesfechos& c = DesfechosConfirmados();
        // Kept texts reach MaximoTextosOcorrencia: the common text, seen first, plus the earliest
        // distinct texts.
        QCOMPARE(c.ocorrencias.size(), MaximoTextosOcorrencia);
        QCOMPARE(c.ocorrencias.value(QStringLiteral("Convenio não encontrado.")), 30);
        QVERIFY(!c.ocorrencias.contains(QStringLiteral("Desfeita")));
        qint64 soma = c.outrasOcorrencias;
        for (const qint64 n : c.ocorrencias)
            soma += n;
        QCOMPARE(soma, registradas);
        QCOMPARE(c.quantidade(Desfecho::Ocorrencia), registradas);
        // 300 lines: 30 of the common text, 99 others kept, 171 together.
        QCOMPARE(c.outrasOcorrencias, 171);
        const QStringList resumo = c.linhasResumo(false);
        QCOMPARE(resumo.first(), QStringLiteral("Ocorrências: 300"));
        // The summary drops the text's final period.
        QCOMPARE(resumo.at(1), QStringLiteral("  Convenio não encontrado: 30"));
        QCOMPARE(resumo.last(), QStringLiteral("  Outras ocorrências (veja o log): 171"));
        // One line for the total, one per kept text and one for the rest.
        QCOMPARE(resumo.size(), 1 + MaximoTextosOcorrencia + 1);
        IniciarContagemDesfechos();
    }

    void ocorrenciaDeVariasLinhasFicaNumaSo()
    {
        EstadoExecucao estado;
        QDir().mkpath(pastaAplicacao());
        // LF, CR LF and CR inside the text each become one blank, so the occurrence stays on one
        // log line.
        QVERIFY(GravaLogPontosAvulso(logAvulso(), QStringLiteral("Erro: ERRO 1\nDETALHE\r\nfim\rx"), {"1"}, estado));
        QCOMPARE(LinhasLog(logAvulso()), QStringList{QStringLiteral("1\t\t\t\t\tErro: ERRO 1 DETALHE fim x")});
    }

    void logQueNaoPodeSerGravado()
    {
        EstadoExecucao estado;
        // The folder does not exist, so the file cannot be created.
        const QString caminho = m_dir->path() + QStringLiteral("/nao/existe/LogPontos.txt");
        QVERIFY(!GravaLogPontos(caminho, QStringLiteral("x"), {"1"}, estado));
        QCOMPARE(Err().numero, CodigoErro::FalhaArquivo);
        QVERIFY(Err().descricao.contains(caminho));
        // The flags are set only when a row was written.
        QVERIFY(!estado.GerouLog);
        QVERIFY(!estado.GerouLogPontos);
    }

    void logQueNaoPodeSerGravadoEncerraOTrabalho_data()
    {
        QTest::addColumn<bool>("pastaNoLugar");
        QTest::addColumn<int>("linhasVistas");
        // A folder where the log should be: it cannot be deleted at the start.
        QTest::newRow("log que nao se apaga") << true << 0;
        // A link to a folder that does not exist: the first write fails.
        QTest::newRow("log que nao se abre") << false << 1;
    }

    void logQueNaoPodeSerGravadoEncerraOTrabalho()
    {
        QFETCH(bool, pastaNoLugar);
        QFETCH(int, linhasVistas);
        OperadorTeste op;
        GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), {"1", "2"});
        QDir().mkpath(pastaAplicacao());
        // A folder at the log's path cannot be deleted at the start; a link to a missing folder
        // cannot be opened for writing.
        if (pastaNoLugar)
            QVERIFY(QDir().mkpath(logAvulso() + QStringLiteral("/x")));
        else
            QVERIFY(QFile::link(m_dir->path() + QStringLiteral("/nao/existe/log.txt"), logAvulso()));
        PainelTeste painel;
        EstadoExecucao estado;
        OpcoesImportacao opcoes;
        opcoes.pasta = pastaEntrada();
        opcoes.arquivos = QStringList{QStringLiteral("a.txt")};
        ExecucaoImportacao execucao(opcoes, estado, painel, configuracao(ProgressoExecucao::PorLinha));
        int chamadas = 0;
        QVERIFY(!execucao.executar([&](LinhaEntrada& l) {
            ++chamadas;
            // Every line writes an occurrence, so with the dangling link the first write is the
            // one that fails.
            return GravaLogPontosAvulso(execucao.caminhoLog(), QStringLiteral("x"), l.campos, estado);
        }));
        QCOMPARE(chamadas, linhasVistas);
        QCOMPARE(op.dialogos.size(), 1);
        // The dialog names the log file.
        QVERIFY(op.dialogos[0].detalhe.contains(QStringLiteral("LogCargaPontosAvulso.txt")));
        QVERIFY(!painel.infos.contains(QStringLiteral("Processo concluído.")));
        QVERIFY(!estado.GerouLog);
    }

    void segundaExecucaoComLogNovo()
    {
        OperadorTeste op;
        // Two runs over the same file name, each with a new state and panel.
        for (const QString& rodada : {QStringLiteral("primeira"), QStringLiteral("segunda")}) {
            GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), {rodada + QStringLiteral("#1"), rodada + QStringLiteral("#2")});
            PainelTeste painel;
            EstadoExecucao estado;
            OpcoesImportacao opcoes;
            opcoes.pasta = pastaEntrada();
            opcoes.arquivos = QStringList{QStringLiteral("a.txt")};
            ExecucaoImportacao execucao(opcoes, estado, painel, configuracao(ProgressoExecucao::PorLinha));
            QVERIFY(execucao.executar([&](LinhaEntrada& l) {
                return GravaLogPontosAvulso(execucao.caminhoLog(), QStringLiteral("ocorrência"), l.campos, estado);
            }));
            // Each run counts only its own two occurrences.
            QCOMPARE(execucao.resumo().ocorrencias, qint64(2));
        }
        const QByteArray bytes = LerBytes(logAvulso());
        // The second run replaced the log: one header and only its own two lines.
        QCOMPARE(bytes.count("num cartao"), 1);
        QCOMPARE(LinhasLog(logAvulso()),
                 (QStringList{"segunda\t1\t\t\t\tocorrência", "segunda\t2\t\t\t\tocorrência"}));
    }
};

// Builds a QCoreApplication and runs every private slot in turn, with no widgets.
QTEST_GUILESS_MAIN(TestExecucao)
#include "tst_execucao.moc"
