// The heap prepared for large pages: blocks of a few megabytes (a dismissal's
// list, a read of many rows) stay on the heap, and the heap is one the
// kernel may back with 2 MiB pages.

#include "db/memoria.h"

#include <QFile>
#include <QTest>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

struct Regiao {
    bool achada = false;
    QByteArray nome;
    bool paginasGrandes = false; // THPeligible
};

// The mapping of /proc/self/smaps that holds `endereco`.
Regiao regiaoDe(const void* endereco)
{
    const auto a = reinterpret_cast<std::uintptr_t>(endereco);
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    Regiao r;
    if (!smaps.open(QIODevice::ReadOnly))
        return r;
    bool dentro = false;
    // A file of /proc tells no size: read to its end, not up to its size.
    for (const QByteArray& lida : smaps.readAll().split('\n')) {
        const QByteArray linha = lida.trimmed();
        // A mapping's first line starts "inicio-fim "; its fields' lines
        // start with a name and ":".
        const qsizetype traco = linha.indexOf('-');
        const qsizetype espaco = linha.indexOf(' ');
        if (traco > 0 && espaco > traco && !linha.left(espaco).endsWith(':')) {
            if (dentro)
                break;
            const std::uintptr_t inicio = linha.left(traco).toULongLong(nullptr, 16);
            const std::uintptr_t fim = linha.mid(traco + 1, espaco - traco - 1).toULongLong(nullptr, 16);
            dentro = a >= inicio && a < fim;
            if (dentro) {
                r.achada = true;
                const QList<QByteArray> campos = linha.simplified().split(' ');
                r.nome = campos.size() >= 6 ? campos[5] : QByteArray();
            }
        } else if (dentro && linha.startsWith("THPeligible:")) {
            r.paginasGrandes = linha.mid(12).trimmed() == "1";
        }
    }
    return r;
}

QByteArray modoPaginasGrandes()
{
    QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray t = f.readAll();
    const qsizetype i = t.indexOf('['), j = t.indexOf(']');
    return i >= 0 && j > i ? t.mid(i + 1, j - i - 1) : QByteArray();
}

} // namespace

class TstMemoria : public QObject {
    Q_OBJECT
private slots:
    void blocoDeMegabytesNoHeapComPaginasGrandes()
    {
        prepararMemoriaDoProcesso();
        prepararMemoriaDoProcesso(); // a second call changes nothing
        // 4 MiB: without the preparation glibc gives a block of this size a
        // mapping of its own.
        constexpr std::size_t tamanho = 4 << 20;
        const std::unique_ptr<char[]> bloco(new char[tamanho]);
        std::memset(bloco.get(), 1, tamanho);
        // Its end: the heap's first 2 MiB, where it may begin, stay as they
        // were.
        const Regiao r = regiaoDe(bloco.get() + tamanho - 1);
        QVERIFY(r.achada);
        QCOMPARE(r.nome, QByteArray("[heap]"));
        const QByteArray modo = modoPaginasGrandes();
        if (modo != "madvise" && modo != "always")
            QSKIP(qPrintable(QStringLiteral("páginas grandes desligadas no sistema (%1)").arg(QString::fromLatin1(modo))));
        QVERIFY2(r.paginasGrandes, "o heap não foi marcado para páginas grandes");
    }
};

QTEST_GUILESS_MAIN(TstMemoria)
#include "tst_memoria.moc"
