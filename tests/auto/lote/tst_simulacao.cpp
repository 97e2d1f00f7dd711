// A simulation (--simular) runs the real job on the real database and
// leaves it exactly as it found it, every table and the journal included,
// whatever stops it (a kill -9 too); its occurrences go to a log of its own;
// and what it counts is what the import run afterwards on the same
// database does. The JSON summary (--resumo-json) is checked field by field
// against the database and the files. Each kind, on each product.

#include "apoiolote.h"

#include "app/lote/lote.h"
#include "db/configuracao.h"
#include "db/ini.h"
#include "jobs/importacao.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

// Every table of the database with its rows, sorted: a simulation must
// leave each exactly as it was, the journal's own tables (and whether they
// exist at all) included.
QStringList TodasAsTabelas(BancoTeste& db)
{
    // The catalog query depends on the backend. Both forms list only names and sort them, so two
    // snapshots of the same database come out in the same order.
    const QString sql = db.ehPostgres()
        ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() ORDER BY 1")
        : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY 1");
    QStringList r;
    for (const QVariantList& t : db.linhas(sql)) {
        const QString nome = t.value(0).toString();
        // Each table adds a "== name" header followed by its rows. A table that appears,
        // disappears or is emptied therefore changes the list, even when it has no rows.
        r << QStringLiteral("== ") + nome << LinhasTabela(db, QStringLiteral("SELECT * FROM ") + nome);
    }
    return r;
}

// If the bytes do not parse as a JSON object, QJsonDocument yields a null document and object()
// returns an empty object. The value() lookups in the tests then come back undefined and the
// comparisons fail instead of crashing.
QJsonObject LerJson(const QString& caminho)
{
    return QJsonDocument::fromJson(LerBytes(caminho)).object();
}

// The six kinds that the data-driven tests loop over. Each name goes to cenario, which supplies
// that kind's fixture, lines, arguments and log name.
const QStringList Tipos{QStringLiteral("conveniados"), QStringLiteral("fidelidade"), QStringLiteral("fidelidade-parcial"),
                        QStringLiteral("pontos"), QStringLiteral("pontos-avulso"), QStringLiteral("mensagens")};

} // namespace

// All rows share one BancoTeste. Each row builds its database through preparar, and cleanup
// destroys it after the row, whether the row passed or failed.
class TestSimulacao : public QObject {
    Q_OBJECT

private:
    // The database and application folder for the current row. Its ini file, logs and JSON
    // summaries all live under pastaAplicacao().
    BancoTeste m_db;

    // The input folder sits next to the application folder rather than inside it, so input files
    // do not mix with the logs and summaries.
    QString pastaEntrada() const { return QDir::cleanPath(m_db.pastaAplicacao() + QStringLiteral("/../entrada")); }
    // Resolves a log or summary name inside the application folder. Those are the paths the runs
    // write to and the JSON reports.
    QString caminhoApp(const QString& nome) const { return m_db.pastaAplicacao() + u'/' + nome; }

    // A fresh database with the kind's data, lines committed two at a time
    // where the kind groups them (so a simulation rolls back several
    // groups and carries its state across them), and the file written.
    bool preparar(const QString& produto, const Cenario& c, QString& arquivo)
    {
        // If creation or base setup fails, the database's own error is printed and false is
        // returned, so the caller's QVERIFY stops the row.
        if (!m_db.criar(produto) || !PrepararBaseLote(m_db)) {
            qWarning("%s", qPrintable(m_db.erro()));
            return false;
        }
        // Fixture statements run in order. The first one that fails ends preparation with false,
        // and nothing is printed for it.
        for (const QString& sql : c.fixture)
            if (!m_db.executar(sql))
                return false;
        // Written after the fixture, into the ini file of this database, so every run in the row
        // reads it.
        GravarIni(Ini::SecaoOutros, Ini::LinhasPorTransacao, QStringLiteral("2"), m_db.arquivoIni());
        // The same code 7 that every run passes with --usuario.
        GravarIni(Ini::SecaoOutros, QStringLiteral("Usuario Administrador"), QStringLiteral("7"), m_db.arquivoIni());
        // GravarEntrada signals failure with an empty path, which becomes the false returned here.
        arquivo = GravarEntrada(pastaEntrada(), QStringLiteral("arquivo.txt"), c.linhas);
        return !arquivo.isEmpty();
    }

private slots:
    void cleanup() { m_db.destruir(); }

    // One row for each product and kind pair.
    void simulacaoContaComoAImportacao_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("tipo");
        for (const QString& p : ProdutosTeste())
            for (const QString& tipo : Tipos)
                QTest::addRow("%s %s", qPrintable(p), qPrintable(tipo)) << p << tipo;
    }

    // Runs the simulation and then the real import on the same prepared database, and compares
    // what the two report.
    void simulacaoContaComoAImportacao()
    {
        QFETCH(QString, produto);
        QFETCH(QString, tipo);
        const Cenario c = cenario(tipo);
        QString arquivo;
        QVERIFY(preparar(produto, c, arquivo));
        // Both runs share these options, so only --simular and the JSON path tell them apart.
        const QStringList argumentos = QStringList{"--usuario", "7"} + c.argumentos;
        // The log of an earlier import, which the simulation must not touch.
        const QByteArray logAnterior = "log da importação anterior\r\n";
        QVERIFY(!GravarBytes(m_db.pastaAplicacao(), c.log, logAnterior).isEmpty());
        // The snapshot is taken before anything runs. It is compared after the simulation and
        // again after the import.
        const QStringList antes = TodasAsTabelas(m_db);
        // This guards against an empty snapshot, which would make the equality at 254 prove
        // nothing. The match ignores case because the catalog may report the name in either case.
        QVERIFY(!antes.filter(QStringLiteral("== RC_CLI"), Qt::CaseInsensitive).isEmpty());

        const QString jsonSimulacao = caminhoApp(QStringLiteral("simulacao.json"));
        const ResultadoLote simulacao =
            RodarLote(argumentos + QStringList{QStringLiteral("--simular"), QStringLiteral("--resumo-json"), jsonSimulacao, arquivo});
        // The scenario's lines produce occurrences, so a complete run ends with the Ocorrencias
        // code. A simulation must end the same way.
        QVERIFY2(simulacao.codigo == SaidaLote::Ocorrencias, qPrintable(simulacao.saida + simulacao.erro));
        QVERIFY2(simulacao.saida.contains(QStringLiteral("nada foi gravado no banco de dados")), qPrintable(simulacao.saida));
        QVERIFY(simulacao.saida.contains(QStringLiteral("pode ser contada de outra forma")));
        QVERIFY2(simulacao.saida.contains(QStringLiteral("O que a importação faria:")), qPrintable(simulacao.saida));
        // The test waits for the run's database sessions to end before reading every table.
        EsperarSessoesEncerradas(m_db);
        QCOMPARE(TodasAsTabelas(m_db), antes);
        QCOMPARE(LerBytes(caminhoApp(c.log)), logAnterior);
        // The simulation's occurrences go to the file that NomeLogSimulacao derives from the
        // kind's log name. That file must not be empty.
        const QByteArray logSimulacao = LerBytes(caminhoApp(NomeLogSimulacao(c.log)));
        QVERIFY(!logSimulacao.isEmpty());

        // The earlier log is removed, so the log the import leaves holds only this run's lines and
        // can be compared byte for byte with the simulation's.
        QVERIFY(QFile::remove(caminhoApp(c.log)));
        const QString jsonImportacao = caminhoApp(QStringLiteral("importacao.json"));
        const ResultadoLote importacao = RodarLote(argumentos + QStringList{QStringLiteral("--resumo-json"), jsonImportacao, arquivo});
        // The simulation must predict the import's exit code.
        QCOMPARE(importacao.codigo, simulacao.codigo);
        // The same occurrences, byte for byte, in the simulation's own log.
        QCOMPARE(logSimulacao, LerBytes(caminhoApp(c.log)));
        // The import did change the database. This shows the equality at 254 came from the
        // simulation rolling back, not from a run that could not write.
        QVERIFY(TodasAsTabelas(m_db) != antes);

        const QJsonObject s = LerJson(jsonSimulacao);
        const QJsonObject i = LerJson(jsonImportacao);
        QCOMPARE(s.value(QStringLiteral("simulacao")).toBool(), true);
        QCOMPARE(i.value(QStringLiteral("simulacao")).toBool(), false);
        QCOMPARE(s.value(QStringLiteral("desfechos")), i.value(QStringLiteral("desfechos")));
        QCOMPARE(s.value(QStringLiteral("ocorrencias_por_texto")), i.value(QStringLiteral("ocorrencias_por_texto")));
        QCOMPARE(s.value(QStringLiteral("conveniados_desativados")), i.value(QStringLiteral("conveniados_desativados")));
        // Each summary names the log its own run wrote to: the simulation's derived name, and the
        // kind's usual log for the import.
        QCOMPARE(s.value(QStringLiteral("log_ocorrencias")).toString(), caminhoApp(NomeLogSimulacao(c.log)));
        QCOMPARE(i.value(QStringLiteral("log_ocorrencias")).toString(), caminhoApp(c.log));
        // The lines did something besides occurrences.
        const QJsonObject desfechos = i.value(QStringLiteral("desfechos")).toObject();
        // The counts of every outcome other than "ocorrencias" are added up. For example,
        // {ocorrencias: 3, conveniados_criados: 2} gives feitos = 2, which passes.
        qint64 feitos = 0;
        for (auto it = desfechos.begin(); it != desfechos.end(); ++it)
            if (it.key() != u"ocorrencias")
                feitos += it.value().toInteger();
        QVERIFY2(feitos > 0, qPrintable(QJsonDocument(desfechos).toJson()));
        // What the run carries across its groups decided alike: the member
        // the file leaves out is dismissed once, the listed ones are not.
        if (tipo == u"conveniados") {
            const QJsonArray desativados = i.value(QStringLiteral("conveniados_desativados")).toArray();
            QCOMPARE(desativados.size(), 1);
            QCOMPARE(desativados[0].toObject().value(QStringLiteral("codigo")).toInteger(), 1005);
            QCOMPARE(m_db.valor(QStringLiteral("SELECT STS_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 1005")).toInt(), 1);
            QVERIFY(simulacao.saida.contains(QStringLiteral("Conveniados que seriam desativados")));
        }
        if (tipo == u"mensagens")
            QCOMPARE(desfechos.value(QStringLiteral("mensagens_gravadas")).toInteger(), 3);
    }

    // One row for each product, with and without --confirmar-desativacao.
    void guardaNaSimulacao_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<bool>("confirmar");
        for (const QString& p : ProdutosTeste())
            for (const bool confirmar : {false, true})
                QTest::addRow("%s %s", qPrintable(p), confirmar ? "confirmada" : "sem confirmação") << p << confirmar;
    }

    // Five of the agreement's nine active members at the end of the file
    // (four of them made by the file itself, undone by the simulation) are
    // not listed: above the default limit. The simulation decides as the
    // import then does, and names who would go only where the import
    // dismisses.
    void guardaNaSimulacao()
    {
        QFETCH(QString, produto);
        QFETCH(bool, confirmar);
        // A copy of the scenario that can be changed, so extra fixture rows can be added to the
        // members scenario.
        Cenario c = cenario(QStringLiteral("conveniados"));
        // Four more clients in the agreement, left out of the file. Together with 1005 they are
        // the five that a_desativar counts. Member 1008 has a NULL STS_CRED, so ativos = 9 only
        // holds if NULL counts as active.
        c.fixture << QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, CD_CID) VALUES (1, 1006, 'SEIS', '6', 5), "
                                   "(1, 1007, 'SETE', '7', 5), (1, 1008, 'OITO', '8', 5), (1, 1009, 'NOVE', '9', 5)")
                  << QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA, STS_CRED) VALUES "
                                   "(1, 10, 1006, '96', 0), (1, 10, 1007, '97', 0), (1, 10, 1008, '98', NULL), (1, 10, 1009, '99', 0)");
        QString arquivo;
        QVERIFY(preparar(produto, c, arquivo));
        QStringList argumentos = QStringList{"--usuario", "7"} + c.argumentos;
        // Added to the shared options, so the simulation and the import get the same confirmation.
        if (confirmar)
            argumentos << QStringLiteral("--confirmar-desativacao");
        // A snapshot taken before the simulation. The simulation must leave every table, the
        // journal included, as it was.
        const QStringList antes = TodasAsTabelas(m_db);
        const QString jsonSimulacao = caminhoApp(QStringLiteral("simulacao.json"));
        const ResultadoLote simulacao = RodarLote(argumentos + QStringList{"--simular", "--resumo-json", jsonSimulacao, arquivo});
        QCOMPARE(simulacao.codigo, SaidaLote::Ocorrencias);
        EsperarSessoesEncerradas(m_db);
        QCOMPARE(TodasAsTabelas(m_db), antes);
        const QString jsonImportacao = caminhoApp(QStringLiteral("importacao.json"));
        const ResultadoLote importacao = RodarLote(argumentos + QStringList{"--resumo-json", jsonImportacao, arquivo});
        QCOMPARE(importacao.codigo, simulacao.codigo);

        const QJsonObject s = LerJson(jsonSimulacao);
        const QJsonObject i = LerJson(jsonImportacao);
        // Exactly one guard entry, for agreement 10, is expected.
        const QJsonArray guardas = s.value(QStringLiteral("desativacoes")).toArray();
        QCOMPARE(guardas.size(), 1);
        const QJsonObject g = guardas[0].toObject();
        QCOMPARE(g.value(QStringLiteral("ativos")).toInteger(), 9);
        QCOMPARE(g.value(QStringLiteral("a_desativar")).toInteger(), 5);
        QCOMPARE(g.value(QStringLiteral("convenio")).toInteger(), 10);
        // Five of nine is about 56%, above the 20 that the summary reports as the limit. That is
        // why the guard fires even though only five members are involved.
        QCOMPARE(g.value(QStringLiteral("limite")).toDouble(), 20.0);
        QCOMPARE(g.value(QStringLiteral("decisao")).toString(), confirmar ? QStringLiteral("confirmada") : QStringLiteral("nao_confirmada"));
        // desativou follows the flag, including in the simulation's summary. The simulation
        // reports what the import would do.
        QCOMPARE(g.value(QStringLiteral("desativou")).toBool(), confirmar);
        // The import decided alike, field for field.
        QCOMPARE(i.value(QStringLiteral("desativacoes")), s.value(QStringLiteral("desativacoes")));
        QCOMPARE(s.value(QStringLiteral("desfechos")), i.value(QStringLiteral("desfechos")));
        QCOMPARE(s.value(QStringLiteral("conveniados_desativados")), i.value(QStringLiteral("conveniados_desativados")));
        const QJsonArray desativados = s.value(QStringLiteral("conveniados_desativados")).toArray();
        QCOMPARE(desativados.size(), confirmar ? 5 : 0);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("STS_CRED = 1")), confirmar ? 5 : 0);
        if (!confirmar)
            QVERIFY2(simulacao.saida.contains(QStringLiteral("ninguém seria desativado sem --confirmar-desativacao")),
                     qPrintable(simulacao.saida));
        // The simulation's decision line speaks of what would happen; the
        // import's, of what it did.
        const QString feito = confirmar ? QStringLiteral("Desativados 5 de 9") : QStringLiteral("Desativação não feita");
        const QString seria = confirmar ? QStringLiteral("Simulação: Seriam desativados 5 de 9")
                                        : QStringLiteral("Simulação: Desativação não seria feita");
        QVERIFY2(simulacao.saida.contains(seria), qPrintable(simulacao.saida));
        QVERIFY2(!simulacao.saida.contains(feito), qPrintable(simulacao.saida));
        // In the import's output, the decision line is indented by two spaces.
        QVERIFY2(importacao.saida.contains(QStringLiteral("  ") + feito), qPrintable(importacao.saida));
    }

    void simulacaoMortaNaoDeixaNada_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("ponto");
        for (const QString& p : ProdutosTeste())
            for (const QString& tipo : Tipos)
                for (const char* ponto : {"log:4:matar", "confirmada:4:matar"})
                    QTest::addRow("%s %s %s", qPrintable(p), qPrintable(tipo), ponto) << p << tipo << QString::fromLatin1(ponto);
    }

    void simulacaoMortaNaoDeixaNada()
    {
        QFETCH(QString, produto);
        QFETCH(QString, tipo);
        QFETCH(QString, ponto);
        const Cenario c = cenario(tipo);
        QString arquivo;
        QVERIFY(preparar(produto, c, arquivo));
        const QStringList antes = TodasAsTabelas(m_db);
        // KIVO_TESTE_PONTO tells the process where to stop. The "matar" points kill it, and
        // RodarLote reports that as -2.
        const ResultadoLote r = RodarLote(QStringList{"--usuario", "7", "--simular"} + c.argumentos + QStringList{arquivo},
                                          {{QStringLiteral("KIVO_TESTE_PONTO"), ponto}});
        QVERIFY2(r.codigo == -2, qPrintable(r.saida + r.erro));
        EsperarSessoesEncerradas(m_db);
        // Even after being killed after a commit, the simulation leaves every table and the
        // journal as they were.
        QCOMPARE(TodasAsTabelas(m_db), antes);
        // The kind's regular log is never created by a simulation, even one that dies part-way.
        QVERIFY(!QFile::exists(caminhoApp(c.log)));
    }

    // One row per product, from AdicionarProdutos.
    void resumoJson_data() { AdicionarProdutos(); }

    void resumoJson()
    {
        QFETCH(QString, produto);
        const Cenario c = cenario(QStringLiteral("conveniados"));
        QString arquivo;
        QVERIFY(preparar(produto, c, arquivo));
        const qint64 clientesAntes = m_db.contar(QStringLiteral("RC_CLI"));
        const QString json = caminhoApp(QStringLiteral("resumo.json"));
        // The window is widened by one second on each side. The summary's times carry
        // milliseconds, and the margin keeps clock granularity from failing the ordering check at
        // 426.
        const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
        const ResultadoLote r = RodarLote(QStringList{"--usuario", "7"} + c.argumentos + QStringList{"--resumo-json", json, arquivo});
        const QDateTime depois = QDateTime::currentDateTime().addSecs(1);
        QCOMPARE(r.codigo, SaidaLote::Ocorrencias);
        // Written whole, nothing left beside it.
        QCOMPARE(QDir(m_db.pastaAplicacao()).entryList({QStringLiteral("resumo.json*")}, QDir::Files), QStringList{"resumo.json"});
        QJsonParseError erro;
        const QJsonObject o = QJsonDocument::fromJson(LerBytes(json), &erro).object();
        QCOMPARE(erro.error, QJsonParseError::NoError);

        QCOMPARE(o.value(QStringLiteral("tipo")).toString(), QStringLiteral("conveniados"));
        // Defaulting to true means a missing "simulacao" field fails the comparison instead of
        // reading as false.
        QCOMPARE(o.value(QStringLiteral("simulacao")).toBool(true), false);
        const QJsonObject usuario = o.value(QStringLiteral("usuario")).toObject();
        QCOMPARE(usuario.value(QStringLiteral("codigo")).toInteger(), 7);
        QCOMPARE(usuario.value(QStringLiteral("nome")).toString(), QStringLiteral("JOAO DA SILVA"));
        // Requires the date, a T, the time with exactly three millisecond digits, and a numeric
        // offset. A trailing Z would not match.
        const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));
        const QString inicioTexto = o.value(QStringLiteral("inicio")).toString();
        const QString fimTexto = o.value(QStringLiteral("fim")).toString();
        QVERIFY2(iso.match(inicioTexto).hasMatch(), qPrintable(inicioTexto));
        QVERIFY2(iso.match(fimTexto).hasMatch(), qPrintable(fimTexto));
        const QDateTime inicio = QDateTime::fromString(inicioTexto, Qt::ISODateWithMs);
        const QDateTime fim = QDateTime::fromString(fimTexto, Qt::ISODateWithMs);
        QVERIFY(inicio.isValid() && fim.isValid());
        QVERIFY(antes <= inicio && inicio <= fim && fim <= depois);
        // Seconds times 1000, rounded, must equal the milliseconds between start and end. For
        // example, 2.5 becomes 2500.
        QCOMPARE(qRound64(o.value(QStringLiteral("duracao_segundos")).toDouble() * 1000), inicio.msecsTo(fim));

        const QJsonArray arquivos = o.value(QStringLiteral("arquivos")).toArray();
        QCOMPARE(arquivos.size(), 1);
        const QJsonObject a = arquivos[0].toObject();
        // The file is named by its absolute path, not as it was passed on the command line.
        QCOMPARE(a.value(QStringLiteral("nome")).toString(), QFileInfo(arquivo).absoluteFilePath());
        const QByteArray bytes = LerBytes(arquivo);
        // The digest is compared as lowercase hex, which is what toHex produces, over the bytes on
        // disk.
        QCOMPARE(a.value(QStringLiteral("sha256")).toString(),
                 QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(a.value(QStringLiteral("bytes")).toInteger(), bytes.size());
        // The per-file count and the total at 439 must both equal the scenario's number of lines.
        QCOMPARE(a.value(QStringLiteral("linhas_lidas")).toInteger(), c.linhas.size());
        QCOMPARE(a.value(QStringLiteral("recusado")).toBool(true), false);
        QCOMPARE(o.value(QStringLiteral("linhas_lidas")).toInteger(), c.linhas.size());

        // The counts against what the database and the log hold now.
        const QJsonObject d = o.value(QStringLiteral("desfechos")).toObject();
        QCOMPARE(d.value(QStringLiteral("conveniados_criados")).toInteger(), m_db.contar(QStringLiteral("RC_CLI")) - clientesAntes);
        // Every row with STS_CRED = 1 is counted. This relies on the fixture having no member
        // already dismissed.
        QCOMPARE(d.value(QStringLiteral("conveniados_desativados")).toInteger(),
                 m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("STS_CRED = 1")));
        const QString log = caminhoApp(c.log);
        QCOMPARE(o.value(QStringLiteral("log_ocorrencias")).toString(), log);
        const QStringList linhasLog = LinhasLog(log);
        // Each occurrence is one log line, both in the outcomes and in ocorrencias_gravadas.
        QCOMPARE(d.value(QStringLiteral("ocorrencias")).toInteger(), linhasLog.size());
        QCOMPARE(o.value(QStringLiteral("ocorrencias_gravadas")).toInteger(), linhasLog.size());
        // By text, largest first, each count the log's.
        const QJsonArray porTexto = o.value(QStringLiteral("ocorrencias_por_texto")).toArray();
        QVERIFY(!porTexto.isEmpty());
        // The counts must not increase from one entry to the next. Starting at the maximum lets
        // the first entry pass.
        qint64 anterior = std::numeric_limits<qint64>::max();
        qint64 soma = 0;
        for (const QJsonValue& v : porTexto) {
            const QString texto = v.toObject().value(QStringLiteral("texto")).toString();
            const qint64 n = v.toObject().value(QStringLiteral("quantidade")).toInteger();
            QVERIFY(n <= anterior);
            anterior = n;
            soma += n;
            qint64 noLog = 0;
            for (const QString& l : linhasLog)
                noLog += l.section(u'\t', 2, 2).trimmed() == texto ? 1 : 0;
            QCOMPARE(n, noLog);
        }
        QCOMPARE(o.value(QStringLiteral("ocorrencias_outros_textos")).toInteger(-1), 0);
        QCOMPARE(soma, linhasLog.size());
        const QJsonArray desativados = o.value(QStringLiteral("conveniados_desativados")).toArray();
        QCOMPARE(desativados.size(), 1);
        const QJsonObject des = desativados[0].toObject();
        QCOMPARE(des.value(QStringLiteral("codigo")).toInteger(), 1005);
        QCOMPARE(des.value(QStringLiteral("convenio")).toInteger(), 10);
        QCOMPARE(des.value(QStringLiteral("matricula")).toString(), QStringLiteral("99"));
        QCOMPARE(des.value(QStringLiteral("nome")).toString(), QStringLiteral("AUSENTE"));
        QCOMPARE(o.value(QStringLiteral("situacao")).toString(), QStringLiteral("concluida"));
        // A run that completed has no stopping point, so the field is null.
        QVERIFY(o.value(QStringLiteral("parada")).isNull());
        QCOMPARE(o.value(QStringLiteral("codigo_saida")).toInt(), r.codigo);
        QCOMPARE(o.value(QStringLiteral("recusados")).toArray().size(), 0);

        // The same file again: refused by the journal, said as such.
        const ResultadoLote recusa = RodarLote(QStringList{"--usuario", "7"} + c.argumentos + QStringList{"--resumo-json", json, arquivo});
        QCOMPARE(recusa.codigo, SaidaLote::Falha);
        const QJsonObject o2 = LerJson(json);
        QCOMPARE(o2.value(QStringLiteral("situacao")).toString(), QStringLiteral("recusada"));
        QCOMPARE(o2.value(QStringLiteral("codigo_saida")).toInt(), SaidaLote::Falha);
        QCOMPARE(o2.value(QStringLiteral("arquivos")).toArray()[0].toObject().value(QStringLiteral("recusado")).toBool(), true);
        // A refused file creates nothing, and its summary counts zero.
        QCOMPARE(o2.value(QStringLiteral("desfechos")).toObject().value(QStringLiteral("conveniados_criados")).toInteger(), 0);
    }

    void resumoJsonInterrompida_data() { AdicionarProdutos(); }

    // A run that stops says where, as the text summary does.
    void resumoJsonInterrompida()
    {
        QFETCH(QString, produto);
        const Cenario c = cenario(QStringLiteral("pontos-avulso"));
        QString arquivo;
        QVERIFY(preparar(produto, c, arquivo));
        const QString json = caminhoApp(QStringLiteral("resumo.json"));
        const ResultadoLote r = RodarLote(QStringList{"--usuario", "7"} + c.argumentos + QStringList{"--resumo-json", json, arquivo},
                                          {{QStringLiteral("KIVO_TESTE_PONTO"), QStringLiteral("antes:5:queda")}});
        QCOMPARE(r.codigo, SaidaLote::Falha);
        const QJsonObject o = LerJson(json);
        QCOMPARE(o.value(QStringLiteral("situacao")).toString(), QStringLiteral("interrompida"));
        QCOMPARE(o.value(QStringLiteral("falha_banco")).toBool(), true);
        const QJsonObject parada = o.value(QStringLiteral("parada")).toObject();
        QCOMPARE(parada.value(QStringLiteral("arquivo")).toString(), QFileInfo(arquivo).absoluteFilePath());
        const qint64 linha = parada.value(QStringLiteral("linha")).toInteger();
        // The stdout summary names the same line number that the JSON reports.
        QVERIFY2(r.saida.contains(QStringLiteral(", linha %1 ").arg(linha)), qPrintable(r.saida));
        // Lines 1 to 4 went in, two at a time: the credits of those lines.
        QCOMPARE(o.value(QStringLiteral("desfechos")).toObject().value(QStringLiteral("pontos_lancados")).toInteger(),
                 m_db.contar(QStringLiteral("RC_CLI_FIDELI_PONTOS_CREDITO")));
    }

    // A simulation does not use the journal: --repetir and --retomar make
    // no sense with it. A JSON summary that cannot be written is a failure
    // of the run, said on stderr, whatever the import did.
    void opcoesEFalhaDoJson()
    {
        const Cenario c = cenario(QStringLiteral("pontos-avulso"));
        QString arquivo;
        // Only SQLite is used, since option handling does not depend on the product.
        QVERIFY(preparar(QStringLiteral("SQLITE"), c, arquivo));
        for (const char* opcao : {"--repetir", "--retomar"}) {
            const ResultadoLote r = RodarLote(QStringList{"--usuario", "7", "--simular", QString::fromLatin1(opcao)} + c.argumentos
                                              + QStringList{arquivo});
            // Each option combined with --simular is refused as a configuration error, which is
            // reported on stderr.
            QCOMPARE(r.codigo, SaidaLote::Configuracao);
            QVERIFY2(r.erro.contains(QStringLiteral("--simular não usa o diário")), qPrintable(r.erro));
        }
        // The summary's folder does not exist, so the JSON cannot be written.
        const QString json = m_db.pastaAplicacao() + QStringLiteral("/nao-existe/resumo.json");
        const ResultadoLote r = RodarLote(QStringList{"--usuario", "7", "--resumo-json", json} + c.argumentos + QStringList{arquivo});
        QCOMPARE(r.codigo, SaidaLote::Falha);
        QVERIFY2(r.erro.contains(QStringLiteral("Não foi possível gravar o resumo JSON")), qPrintable(r.erro));
        QVERIFY(!QFile::exists(json));
        // Credits were still written, so the Falha code comes only from the unwritable summary.
        QVERIFY(m_db.contar(QStringLiteral("RC_CLI_FIDELI_PONTOS_CREDITO")) > 0);
    }

    void pastaSimulada_data() { AdicionarProdutos(); }

    // A simulated folder moves nothing and writes one JSON per file.
    void pastaSimulada()
    {
        QFETCH(QString, produto);
        const Cenario c = cenario(QStringLiteral("pontos-avulso"));
        QString arquivo;
        QVERIFY(preparar(produto, c, arquivo));
        // The folder holds two files: um.txt with all the lines and dois.txt with the first three.
        const QString pasta = m_db.pastaAplicacao() + QStringLiteral("/pasta");
        QVERIFY(!GravarEntrada(pasta, QStringLiteral("um.txt"), c.linhas).isEmpty());
        QVERIFY(!GravarEntrada(pasta, QStringLiteral("dois.txt"), c.linhas.mid(0, 3)).isEmpty());
        const QStringList antes = TodasAsTabelas(m_db);
        const QString json = caminhoApp(QStringLiteral("resumo.json"));
        // --tempo-estavel 0 lets the files be taken without waiting.
        const ResultadoLote r = RodarLote(QStringList{"--usuario", "7", "--simular", "--tempo-estavel", "0", "--resumo-json", json,
                                                      "--pasta-entrada", pasta}
                                          + c.argumentos);
        QVERIFY2(r.codigo == SaidaLote::Ocorrencias, qPrintable(r.saida + r.erro));
        QCOMPARE(TodasAsTabelas(m_db), antes);
        // Both files are still in the folder and no subfolder was created: a simulation moves
        // nothing.
        QCOMPARE(QDir(pasta).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                 (QStringList{"dois.txt", "um.txt"}));
        // Each file's summary is named after the given JSON name plus the file's base name, for
        // example resumo-um.json.
        const QJsonObject um = LerJson(caminhoApp(QStringLiteral("resumo-um.json")));
        const QJsonObject dois = LerJson(caminhoApp(QStringLiteral("resumo-dois.json")));
        QCOMPARE(um.value(QStringLiteral("simulacao")).toBool(), true);
        QCOMPARE(um.value(QStringLiteral("linhas_lidas")).toInteger(), c.linhas.size());
        QCOMPARE(dois.value(QStringLiteral("linhas_lidas")).toInteger(), 3);
        QCOMPARE(dois.value(QStringLiteral("arquivos")).toArray()[0].toObject().value(QStringLiteral("nome")).toString(),
                 QDir(pasta).absoluteFilePath(QStringLiteral("dois.txt")));
        // In folder mode, nothing is written under the plain JSON name.
        QVERIFY(!QFile::exists(json));
    }
};

// Builds main with a non-GUI application, which is all these tests need for running processes and
// reading files.
QTEST_GUILESS_MAIN(TestSimulacao)
#include "tst_simulacao.moc"
