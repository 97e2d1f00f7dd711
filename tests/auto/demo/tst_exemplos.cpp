// The example input files are what partners send from Windows: code page
// 1252 and CR LF line ends, never UTF-8.
#include "db/cp1252.h"

#include <QFile>
#include <QTest>

namespace {
// Folder of the example files: KIVO_EXAMPLES_DIR when it is set and not empty, otherwise the
// "examples" folder under KIVO_DIR_FONTES, a string literal fixed at build time.
QString pastaExemplos()
{
    const QString v = qEnvironmentVariable("KIVO_EXAMPLES_DIR");
    return v.isEmpty() ? QStringLiteral(KIVO_DIR_FONTES "/examples") : v;
}
}

class TstExemplos : public QObject {
    Q_OBJECT
private slots:
    void windows1252ComCrLf_data();
    void windows1252ComCrLf();
};

void TstExemplos::windows1252ComCrLf_data()
{
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<QString>("acentuado"); // a text the file holds, when it has accents
    // An empty acentuado skips the content check at the end, so these two files are checked only
    // for their bytes and line ends.
    QTest::newRow("pontos-avulso") << QStringLiteral("pontos-avulso.txt") << QString();
    QTest::newRow("pontos") << QStringLiteral("pontos.txt") << QString();
    QTest::newRow("conveniados") << QStringLiteral("conveniados.txt") << QStringLiteral("JOSÉ CARLOS D'ÁVILA");
    QTest::newRow("conveniados-ardeo") << QStringLiteral("conveniados-ardeo.txt") << QStringLiteral("DIAS D'ÁVILA");
    QTest::newRow("fidelidade") << QStringLiteral("fidelidade.txt") << QStringLiteral("FLORIANÓPOLIS");
    QTest::newRow("fidelidade-parcial") << QStringLiteral("fidelidade-parcial.txt") << QStringLiteral("Cartão Repetido");
    QTest::newRow("mensagens") << QStringLiteral("mensagens.txt") << QStringLiteral("Renovação do cartão");
}

void TstExemplos::windows1252ComCrLf()
{
    QFETCH(QString, arquivo);
    QFETCH(QString, acentuado);
    QFile f(pastaExemplos() + u'/' + arquivo);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    const QByteArray b = f.readAll();
    // An empty file fails here, before the endsWith check could report it as a missing final CR
    // LF.
    QVERIFY(b.size() > 0);
    QVERIFY2(b.endsWith("\r\n"), "a última linha não termina em CR LF");
    // Each LF must follow a CR and each CR must precede an LF, so a lone line end of either kind
    // fails with its byte offset.
    for (qsizetype i = 0; i < b.size(); ++i) {
        const auto c = quint8(b[i]);
        if (c == '\n')
            QVERIFY2(i > 0 && b[i - 1] == '\r', qPrintable(QStringLiteral("LF sem CR no byte %1").arg(i)));
        if (c == '\r')
            QVERIFY2(i + 1 < b.size() && b[i + 1] == '\n', qPrintable(QStringLiteral("CR sem LF no byte %1").arg(i)));
        // The lead byte of a UTF-8 sequence followed by its continuation.
        if (c >= 0xC2 && c <= 0xF4 && i + 1 < b.size()) {
            const auto d = quint8(b[i + 1]);
            QVERIFY2(!(d >= 0x80 && d <= 0xBF), qPrintable(QStringLiteral("sequência UTF-8 no byte %1").arg(i)));
        }
        // Bytes that Windows-1252 leaves undefined.
        QVERIFY2(c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D,
                 qPrintable(QStringLiteral("byte indefinido em Windows-1252 no byte %1").arg(i)));
    }
    // Decoding and encoding again must give back the same bytes, so every byte maps to one
    // character and back; the contains check then shows the accents decode to the letters the row
    // expects.
    const QString texto = DecodificarCp1252(b);
    QCOMPARE(CodificarCp1252(texto), b);
    if (!acentuado.isEmpty())
        QVERIFY2(texto.contains(acentuado), qPrintable(acentuado));
}

QTEST_GUILESS_MAIN(TstExemplos)
#include "tst_exemplos.moc"
