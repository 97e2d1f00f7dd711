#include "db/codificador.h"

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
    QString r;
    r.reserve(texto.size());
    for (int i = 0; i < texto.size(); ++i) {
        const int codigo = texto[i].unicode();
        // Single-byte codes only; anything else cannot be represented.
        if (codigo > 255)
            continue;
        const int novo = codigo + sinal * deslocamento(i + 1, c);
        if (novo < 0 || novo > 255)
            continue;
        r += QChar(novo);
    }
    return r;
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
