/*
 * Registros keeps a result's column names and all of its rows in memory, with a cursor position.
 * definir replaces both and rewinds the cursor, and campo reads from the row under the cursor. The
 * free functions read values the way the rest of the system expects: EhNulo treats absent and null
 * alike, and ValorNumerico reduces any value to a double. For text, ValorNumerico scans by hand
 * instead of requiring the whole string to be a number.
 */
#include "db/registros.h"

#include <QtNumeric>

void Registros::limpar()
{
    m_campos.clear();
    m_linhas.clear();
    m_posicao = 0;
}

void Registros::definir(QStringList campos, QList<QVariantList> linhas)
{
    m_campos = std::move(campos);
    m_linhas = std::move(linhas);
    m_posicao = 0;
}

int Registros::indiceCampo(const QString& nome) const
{
    // An exact match, ignoring case, wins over the qualified fallback below. When two columns
    // share a name, the first one is returned.
    for (int i = 0; i < m_campos.size(); ++i)
        if (m_campos[i].compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    // "A.CD_CLI" is returned by the databases as "CD_CLI".
    const int ponto = nome.lastIndexOf(u'.');
    if (ponto >= 0)
        return indiceCampo(nome.mid(ponto + 1));
    return -1;
}

QVariant Registros::campo(const QString& nome) const
{
    return campo(indiceCampo(nome));
}

QVariant Registros::campo(int indice) const
{
    // A row shorter than the column list yields an invalid value instead of being read past its
    // end.
    if (eof() || indice < 0 || indice >= m_linhas[m_posicao].size())
        return {};
    return m_linhas[m_posicao][indice];
}

bool EhNulo(const QVariant& valor)
{
    return !valor.isValid() || valor.isNull();
}

double ValorNumerico(const QString& texto)
{
    return ValorNumerico(texto, nullptr);
}

double ValorNumerico(const QString& texto, bool* estouro)
{
    if (estouro)
        *estouro = false;
    // Val(): leading blanks skipped, optional sign, digits, one ".", digits.
    qsizetype i = 0;
    const qsizetype n = texto.size();
    while (i < n && (texto[i] == u' ' || texto[i] == u'\t'))
        ++i;
    const qsizetype inicio = i;
    if (i < n && (texto[i] == u'-' || texto[i] == u'+'))
        ++i;
    bool digitos = false;
    // Only ASCII digits count; any other Unicode digit ends the number.
    while (i < n && texto[i].isDigit() && texto[i].unicode() < 128) {
        ++i;
        digitos = true;
    }
    if (i < n && texto[i] == u'.') {
        ++i;
        while (i < n && texto[i].unicode() >= u'0' && texto[i].unicode() <= u'9') {
            ++i;
            digitos = true;
        }
    }
    if (!digitos)
        return 0;
    // Exponent, as in 1E3.
    if (i < n && (texto[i] == u'e' || texto[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (texto[j] == u'-' || texto[j] == u'+'))
            ++j;
        // The E is taken only when digits follow it: "1E" and "1E+" both read as 1.
        if (j < n && texto[j].unicode() >= u'0' && texto[j].unicode() <= u'9') {
            while (j < n && texto[j].unicode() >= u'0' && texto[j].unicode() <= u'9')
                ++j;
            i = j;
        }
    }
    bool ok = false;
    const double v = texto.mid(inicio, i - inicio).toDouble(&ok);
    // A failed conversion gives infinity when the number is too large and
    // 0 when it is too small; only the first loses the value.
    if (!ok && estouro && qIsInf(v))
        *estouro = true;
    return ok ? v : 0;
}

double ValorNumerico(const QVariant& valor)
{
    if (EhNulo(valor))
        return 0;
    switch (valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        // Numeric types convert directly, and true reads as 1. Text, dates and every other type go
        // through the text scan, so " 12abc" is 12.
        return valor.toDouble();
    default:
        return ValorNumerico(valor.toString());
    }
}
