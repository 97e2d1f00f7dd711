/*
 * Turns partners' number texts into numbers: LerDecimal checks the whole text and rebuilds it with
 * a dot as the decimal point and no grouping marks before converting it. NumeroInicial narrows
 * ValorNumerico's reading to a whole number.
 */
#include "jobs/numeros.h"

#include "db/registros.h"

#include <cmath>

std::optional<double> LerDecimal(const QString& texto, QChar separadorDecimal)
{
    const QString t = texto.trimmed();
    const QChar agrupador = separadorDecimal == u',' ? u'.' : u',';
    qsizetype i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negativo = t[i++] == u'-';
    QString normal;
    int digitosGrupo = 0;
    bool agrupou = false;
    bool algum = false;
    // Before the decimal separator, a grouping mark is taken only after a digit, and after the
    // first mark only after exactly three digits. With the comma as separator, "1.234,56" becomes
    // 1234.56, while "150.50" ends on a group of two and fails.
    for (; i < t.size() && t[i] != separadorDecimal; ++i) {
        if (t[i].isDigit() && t[i].unicode() < 128) {
            normal += t[i];
            ++digitosGrupo;
            algum = true;
        } else if (t[i] == agrupador && algum && (!agrupou || digitosGrupo == 3)) {
            if (!agrupou && digitosGrupo > 3)
                return std::nullopt;
            agrupou = true;
            digitosGrupo = 0;
        } else {
            return std::nullopt;
        }
    }
    if (agrupou && digitosGrupo != 3)
        return std::nullopt;
    if (i < t.size()) {
        ++i;
        normal += u'.';
        bool decimais = false;
        for (; i < t.size(); ++i) {
            if (!(t[i].isDigit() && t[i].unicode() < 128))
                return std::nullopt;
            normal += t[i];
            decimais = true;
        }
        if (!decimais && !algum)
            return std::nullopt;
    }
    if (!algum && normal.size() <= 1)
        return std::nullopt;
    bool ok = false;
    const double v = normal.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return negativo ? -v : v;
}

qint64 NumeroInicial(const QString& texto)
{
    bool estouro = false;
    const double v = ValorNumerico(texto, &estouro);
    // 9.2e18 is below the largest qint64, so the cast, which truncates toward zero, is defined. An
    // overflow, infinity or NaN gives 0.
    if (estouro || !std::isfinite(v) || std::fabs(v) >= 9.2e18)
        return 0;
    return qint64(v);
}
