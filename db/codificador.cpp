#include "db/codificador.h"

#include "db/cp1252.h"

#include <QStringList>

namespace {
constexpr std::array<int, 6> ConstantesPadrao = {5, 2, 8, 1, 3, 6};

int deslocamento(int posicao, const std::array<int, 6>& c)
{
    const int slot = posicao % 6;
    return c[slot] + slot;
}

QString aplicar(const QString& texto, int sinal)
{
    const auto c = ConstantesCodificacao();
    // The codes are those of the Windows code page, the character set of the
    // configuration file and of the management system: "€" is 0x80, and a
    // shifted code is written back as the character of that code page, so
    // that the scrambled text survives the file.
    const QByteArray codigos = CodificarCp1252(texto);
    QByteArray r;
    r.reserve(codigos.size());
    for (int i = 0; i < codigos.size(); ++i) {
        // A character the code page lacks cannot be represented.
        if (codigos[i] == '?' && texto[i] != u'?')
            continue;
        const int novo = static_cast<unsigned char>(codigos[i]) + sinal * deslocamento(i + 1, c);
        if (novo < 0 || novo > 255)
            continue;
        r += char(novo);
    }
    return DecodificarCp1252(r);
}
} // namespace

std::array<int, 6> ConstantesCodificacao()
{
    static const std::array<int, 6> constantes = [] {
        const QStringList partes = qEnvironmentVariable("KIVO_CHAVE_CODIFICACAO").split(u',', Qt::SkipEmptyParts);
        if (partes.size() != 6)
            return ConstantesPadrao;
        std::array<int, 6> c {};
        for (int i = 0; i < 6; ++i) {
            bool ok = false;
            c[i] = partes[i].trimmed().toInt(&ok);
            if (!ok)
                return ConstantesPadrao;
        }
        return c;
    }();
    return constantes;
}

QString Codifica(const QString& texto) { return aplicar(texto, +1); }
QString Decodifica(const QString& texto) { return aplicar(texto, -1); }
