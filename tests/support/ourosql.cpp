/*
 * Checks SQL Server commands in two ways. VerificarTsql sends them as a JSON array to a Node.js
 * checker script and turns its JSON answer into one text per failing statement; it fails the
 * running test when the checker cannot run or answers inconsistently. TextoOuro and LerTextoOuro
 * write and read the reference format through escapar and desescapar. CompararOuroEm uses them to
 * store each run's commands, to rewrite the reference on request or to print the differing
 * commands found by diferencas.
 */
#include "ourosql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

QString verificador()
{
    // A KIVO_VERIFICAR_TSQL environment variable that is set and not empty takes the place of the
    // script path built into the program under the same name.
    const QString v = qEnvironmentVariable("KIVO_VERIFICAR_TSQL");
    return v.isEmpty() ? QStringLiteral(KIVO_VERIFICAR_TSQL) : v;
}

QString node()
{
    // Tries "node" first and "nodejs" second; an empty result means neither is on the PATH.
    QString n = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (n.isEmpty())
        n = QStandardPaths::findExecutable(QStringLiteral("nodejs"));
    return n;
}

// The checker must run: CI installs it, so its absence is a failure, never
// a reason to skip.
QStringList falhaDoVerificador(const QString& motivo)
{
    // Returns the reason as a one-element list, so a caller that reads a non-empty result as
    // failures sees it too; qFail records the failure but does not leave the caller.
    const QString texto = QStringLiteral("verificar-tsql não pôde rodar: ") + motivo;
    QTest::qFail(qPrintable(texto), __FILE__, __LINE__);
    return {texto};
}

QString escapar(const QString& comando)
{
    QString e = comando;
    // Backslashes are doubled before carriage returns are replaced; otherwise the backslash of
    // each "\r" just written would be doubled too and read back as a backslash followed by "r".
    e.replace(u'\\', QStringLiteral("\\\\"));
    e.replace(u'\r', QStringLiteral("\\r"));
    QStringList linhas = e.split(u'\n');
    // Only a line that is exactly "GO" is marked, matching the lines LerTextoOuro splits on; "go"
    // or " GO" pass unchanged.
    for (QString& l : linhas)
        if (l == u"GO")
            l = QStringLiteral("\\GO");
    return linhas.join(u'\n');
}

QString desescapar(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        // A backslash yields the next character, except that "r" yields a carriage return: "\\"
        // gives "\" and "\GO" gives "GO". A backslash at the very end is kept.
        if (texto[i] == u'\\' && i + 1 < texto.size()) {
            ++i;
            r += texto[i] == u'r' ? QChar(u'\r') : texto[i];
        } else {
            r += texto[i];
        }
    }
    return r;
}

QString caminhoOuro(const QString& pasta, const QString& nome)
{
    // "insercao" becomes pasta/insercao.sql, while "insercao.sql" gets no second extension.
    return pasta + u'/' + (nome.endsWith(QStringLiteral(".sql")) ? nome : nome + QStringLiteral(".sql"));
}

bool gravar(const QString& caminho, const QString& texto)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning("Não foi possível gravar %s: %s", qPrintable(caminho), qPrintable(f.errorString()));
        return false;
    }
    // False when the file cannot be opened, the write fails or the flush fails.
    return f.write(texto.toUtf8()) >= 0 && f.flush();
}

QString indentar(const QString& prefixo, const QString& comando)
{
    QStringList linhas = escapar(comando).split(u'\n');
    for (QString& l : linhas)
        l.prepend(prefixo);
    return linhas.join(u'\n');
}

// The commands that differ, by longest common subsequence, so that one
// command added or removed shows as that command alone; at a changed
// command the expected one comes first.
QString diferencas(const QStringList& esperados, const QStringList& obtidos)
{
    const qsizetype n = esperados.size();
    const qsizetype m = obtidos.size();
    // comum[i][j] is the length of the longest common subsequence of esperados from i on and
    // obtidos from j on; the extra row and column stand for the empty ends and stay zero.
    std::vector<std::vector<int>> comum(n + 1, std::vector<int>(m + 1, 0));
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            comum[i][j] = esperados[i] == obtidos[j] ? comum[i + 1][j + 1] + 1 : std::max(comum[i + 1][j], comum[i][j + 1]);
    QStringList saida;
    qsizetype i = 0;
    qsizetype j = 0;
    // At an unequal pair the obtained command is emitted only when skipping it keeps strictly more
    // in common, so ties emit the expected one first. With esperados A,B,C and obtidos A,X,C, both
    // choices at B/X keep 1, so "- comando 2" comes, then "+ comando 2", then C matches.
    while (i < n || j < m) {
        if (i < n && j < m && esperados[i] == obtidos[j]) {
            ++i;
            ++j;
        } else if (j < m && (i == n || comum[i][j + 1] > comum[i + 1][j])) {
            saida << QStringLiteral("+ comando %1 obtido, não esperado:").arg(j + 1) << indentar(QStringLiteral("+   "), obtidos[j]);
            ++j;
        } else {
            saida << QStringLiteral("- comando %1 esperado, não obtido:").arg(i + 1) << indentar(QStringLiteral("-   "), esperados[i]);
            ++i;
        }
    }
    return saida.join(u'\n');
}

} // namespace

QStringList VerificarTsql(const QStringList& comandos)
{
    const QString programa = node();
    if (programa.isEmpty())
        return falhaDoVerificador(QStringLiteral("Node.js (node) não está no PATH; scripts/instalar-dependencias.sh o instala."));
    const QString script = verificador();
    if (!QFileInfo::exists(script))
        return falhaDoVerificador(QStringLiteral("%1 não existe.").arg(script));

    QProcess p;
    p.start(programa, {script, QStringLiteral("--json")});
    if (!p.waitForStarted(30000))
        return falhaDoVerificador(p.errorString());
    p.write(QJsonDocument(QJsonArray::fromStringList(comandos)).toJson(QJsonDocument::Compact));
    // Closing the write channel ends the checker's input; without it the checker would wait for
    // more and hit the two-minute limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        // Killed and then waited for, so the process does not outlive the timeout.
        p.kill();
        p.waitForFinished();
        return falhaDoVerificador(QStringLiteral("não terminou em dois minutos."));
    }
    const QByteArray saida = p.readAllStandardOutput();
    const QString erro = QString::fromUtf8(p.readAllStandardError()).trimmed();
    // Exit code 0 means every statement was read and 1 that some failed; any other code or a crash
    // is a fault of the checker itself.
    if (p.exitStatus() != QProcess::NormalExit || (p.exitCode() != 0 && p.exitCode() != 1))
        return falhaDoVerificador(QStringLiteral("situação %1: %2").arg(p.exitCode()).arg(erro));
    QJsonParseError falhaJson;
    const QJsonDocument doc = QJsonDocument::fromJson(saida, &falhaJson);
    if (!doc.isArray())
        return falhaDoVerificador(QStringLiteral("resposta ilegível (%1): %2").arg(falhaJson.errorString(), QString::fromUtf8(saida)));

    QStringList falhas;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        const QString comando = o.value(QStringLiteral("comando")).toString();
        const QString trecho = o.value(QStringLiteral("trecho")).toString();
        QString texto = comando;
        if (trecho != comando.trimmed())
            texto += QStringLiteral("\n  trecho: ") + trecho;
        texto += QStringLiteral("\n  ") + o.value(QStringLiteral("mensagem")).toString();
        falhas << texto;
    }
    // The exit code must agree with the answer: 0 with no failures, 1 with at least one.
    if (falhas.isEmpty() != (p.exitCode() == 0))
        return falhaDoVerificador(QStringLiteral("situação %1 com %2 falha(s) na resposta.").arg(p.exitCode()).arg(falhas.size()));
    return falhas;
}

QString TextoOuro(const QStringList& comandos)
{
    QString texto;
    // {"SELECT 1"} gives "SELECT 1\nGO\n"; an empty list gives empty text.
    for (const QString& c : comandos)
        texto += escapar(c) + QStringLiteral("\nGO\n");
    return texto;
}

QStringList LerTextoOuro(const QString& texto)
{
    QStringList comandos;
    QStringList linhas;
    // "SELECT 1\nGO\n" splits into "SELECT 1", "GO" and an empty piece. Dropping that piece keeps
    // an empty command out of the result, and empty text yields no commands.
    QStringList todas = texto.split(u'\n');
    if (!todas.isEmpty() && todas.last().isEmpty())
        todas.removeLast(); // the line break that ends the file
    for (const QString& l : std::as_const(todas)) {
        if (l == u"GO") {
            comandos << desescapar(linhas.join(u'\n'));
            linhas.clear();
        } else {
            linhas << l;
        }
    }
    if (!linhas.isEmpty()) // a last command without its "GO"
        comandos << desescapar(linhas.join(u'\n'));
    return comandos;
}

bool CompararOuroEm(const QString& pastaOuro, const QString& pastaSaida, const QString& nome, const QStringList& comandos)
{
    const QString ouro = caminhoOuro(pastaOuro, nome);
    const QString obtido = caminhoOuro(pastaSaida, nome);
    const QString texto = TextoOuro(comandos);
    // The obtained file is written in every mode, and a failure to write it does not change the
    // result.
    gravar(obtido, texto);
    if (qEnvironmentVariable("KIVO_ATUALIZAR_OURO") == u"1") {
        if (!gravar(ouro, texto))
            return false;
        qInfo("Referência regravada: %s", qPrintable(ouro));
        return true;
    }

    QFile f(ouro);
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("A referência %s não existe (%s). Os comandos obtidos estão em %s; "
                 "para criá-la, rode o teste com KIVO_ATUALIZAR_OURO=1.",
                 qPrintable(ouro), qPrintable(f.errorString()), qPrintable(obtido));
        return false;
    }
    const QStringList esperados = LerTextoOuro(QString::fromUtf8(f.readAll()));
    if (esperados == comandos)
        return true;
    qWarning("Os comandos diferem da referência %s (obtidos em %s; para aceitá-los, rode o teste com "
             "KIVO_ATUALIZAR_OURO=1):\n%s",
             qPrintable(ouro), qPrintable(obtido), qPrintable(diferencas(esperados, comandos)));
    return false;
}
