/*
 * Converts between Windows-1252 bytes and Qt strings, one byte for each UTF-16 unit, in both
 * directions. The Alto table covers only 0x80..0x9F; every other byte maps to the code point of
 * the same number.
 */
#include "db/cp1252.h"

namespace {
// 0x80..0x9F; 0 marks the five positions the code page leaves undefined,
// which decode to the C1 control of the same number.
constexpr char16_t Alto[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
}

QString DecodificarCp1252(const QByteArray& bytes)
{
    // Output has exactly as many units as input has bytes.
    QString s(bytes.size(), Qt::Uninitialized);
    QChar* out = s.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // Undefined positions fall through and decode to the C1 control of the same number.
        if (c >= 0x80 && c <= 0x9F && Alto[c - 0x80] != 0)
            out[i] = QChar(Alto[c - 0x80]);
        else
            out[i] = QChar(c);
    }
    return s;
}

QByteArray CodificarCp1252(const QString& texto)
{
    QByteArray b(texto.size(), Qt::Uninitialized);
    char* out = b.data();
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t u = texto[i].unicode();
        // ASCII and 0xA0..0xFF are identical in both sets.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out[i] = static_cast<char>(u);
            continue;
        }
        char r = '?';
        for (int k = 0; k < 32; ++k) {
            // The second test restores bytes decoded as C1 controls, so an undefined byte survives
            // a round trip unchanged.
            if (Alto[k] == u || (Alto[k] == 0 && u == 0x80 + k)) {
                r = static_cast<char>(0x80 + k);
                break;
            }
        }
        out[i] = r;
    }
    return b;
}
