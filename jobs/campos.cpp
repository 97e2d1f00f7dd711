/*
 * Normalises text fields and checks CPF, CNPJ and card check digits. The CPF and CNPJ rules read
 * each digit through digito, which throws FalhaConversao on a missing position or a non-digit.
 * verificar catches that, shows it to the operator and turns it into an empty verdict.
 * ValidaCgcCpf chooses the rule by length and maps the verdict to a message.
 */
#include "jobs/campos.h"

#include "db/operador.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Thrown only by digito and caught only by verificar; `texto` is the message shown.
struct FalhaConversao {
    QString texto;
};

// A character read as a digit; anything else is the conversion failure the
// checks report ("Type mismatch" in the original platform's words).
int digito(const QString& texto, qsizetype posicao)
{
    // A short text fails here too: an 8-character CPF reports position 9, because the message
    // counts from 1.
    if (posicao < 0 || posicao >= texto.size())
        throw FalhaConversao{QStringLiteral("Tipos incompatíveis: posição %1 ausente").arg(posicao + 1)};
    const QChar c = texto[posicao];
    if (c < u'0' || c > u'9')
        throw FalhaConversao{QStringLiteral("Tipos incompatíveis: \"%1\" não é um dígito").arg(c)};
    return c.unicode() - u'0';
}

int digitoVerificador(int soma)
{
    // Modulo-11 check digit: 162 % 11 = 8 gives 3, and a remainder of 0 or 1 gives 0.
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

QString verificar(const QString& texto, QString (*regra)(const QString&))
{
    try {
        return regra(texto);
    } catch (const FalhaConversao& f) {
        // The box is shown whatever the caller's silencioso flag is.
        Operador().mostrarMensagem(TipoMensagem::Simples, f.texto, TituloAplicacao());
        return {};
    }
}

// Only the first nine characters are read, and the check digits are taken from the text's end. For
// "11144477735": 162 → 3, then 198 + 3×2 = 204 → 5, so "35" matches.
QString regraCpf(const QString& t)
{
    int soma = 0;
    for (int i = 0; i < 9; ++i)
        soma += digito(t, i) * (10 - i);
    const int d1 = digitoVerificador(soma);
    soma = 0;
    for (int i = 0; i < 9; ++i)
        soma += digito(t, i) * (11 - i);
    soma += d1 * 2;
    const int d2 = digitoVerificador(soma);
    const QString esperado = QString::number(d1) + QString::number(d2);
    return t.right(2) == esperado ? QStringLiteral("True") : QStringLiteral("False");
}

// Positions 8 and 13 are never read, so any separator character passes; the check digits sit at 14
// and 15 of a 16-character text.
QString regraCnpj(const QString& t)
{
    // Eight digits, a separator, four digits, a separator, two check digits.
    static constexpr std::array<int, 12> posicoes = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12};
    static constexpr std::array<int, 12> pesos1 = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr std::array<int, 13> pesos2 = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int soma = 0;
    for (int i = 0; i < 12; ++i)
        soma += digito(t, posicoes[i]) * pesos1[i];
    const int d1 = digitoVerificador(soma);
    soma = 0;
    for (int i = 0; i < 12; ++i)
        soma += digito(t, posicoes[i]) * pesos2[i];
    // The second sum weighs the first check digit by 2, the last of pesos2.
    soma += d1 * pesos2[12];
    const int d2 = digitoVerificador(soma);
    return t.mid(14, 2) == QString::number(d1) + QString::number(d2) ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

QString ExtraiDigitos(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

QString RetiraCaracteresEspeciais(const QString& texto)
{
    static const std::array<std::pair<char16_t, char16_t>, 38> tabela = {{
        {u'\u00AA', u' '}, {u'\u00BA', u' '}, {u'\u00B0', u' '}, {u'\u00A7', u' '},
        {u'á', u'a'}, {u'ã', u'a'}, {u'Á', u'A'}, {u'Ã', u'A'}, {u'â', u'a'}, {u'Â', u'A'},
        {u'à', u'a'}, {u'À', u'A'}, {u'é', u'e'}, {u'É', u'E'}, {u'ê', u'e'}, {u'Ê', u'E'},
        {u'í', u'i'}, {u'Í', u'I'}, {u'õ', u'o'}, {u'Õ', u'O'}, {u'ô', u'o'}, {u'Ô', u'O'},
        {u'ó', u'o'}, {u'Ó', u'O'}, {u'Ú', u'U'}, {u'ú', u'u'},
        {u'/', u' '}, {u'\\', u' '}, {u'*', u' '}, {u'?', u' '}, {u':', u' '}, {u';', u' '},
        {u'-', u' '}, {u'\'', u' '}, {u'ç', u'c'}, {u'Ç', u'C'}, {u'\u00BF', u'C'}, {u'|', u' '},
    }};
    // Every replacement maps one character to one character and none of the
    // results is searched for by a later row, so a single pass over the text
    // gives the same result as the 38 passes in order.
    const auto substituto = [](QChar c) -> char16_t {
        // Letters, digits and blanks, most of any name, are never replaced.
        if (c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u' '))
            return 0;
        for (const auto& [de, para] : tabela)
            if (c.unicode() == de)
                return para;
        return 0;
    };
    // A text with nothing to replace is handed back shared, not copied.
    const auto primeiro = std::find_if(texto.cbegin(), texto.cend(), [&](QChar c) { return substituto(c) != 0; });
    if (primeiro == texto.cend())
        return texto;
    QString r = texto;
    // Characters before the first one to replace are already known to stay, so the pass starts
    // there.
    for (qsizetype i = primeiro - texto.cbegin(); i < r.size(); ++i)
        if (const char16_t para = substituto(r[i]))
            r[i] = QChar(para);
    return r;
}

QString NomeComparavel(const QString& nome)
{
    // Folding comes first so that the blanks the table puts in are merged by simplified().
    return RetiraCaracteresEspeciais(nome).simplified().toUpper();
}

quint8 CalculaDigitoCartao(const QString& texto, bool* ok)
{
    if (ok)
        *ok = true;
    const QString t = texto.left(16);
    int soma = 0;
    int peso = 2;
    // Digits are read from the right, starting with weight 2; a product over 9 adds its two
    // digits. For "7992739871" the sum is 67, so the digit is 3.
    for (qsizetype i = t.size() - 1; i >= 0; --i) {
        const QChar c = t[i];
        if (c < u'0' || c > u'9') {
            if (ok)
                *ok = false;
            // An empty text never enters the loop: the result is 0 and *ok stays true.
            return 0;
        }
        const int produto = (c.unicode() - u'0') * peso;
        soma += produto / 10 + produto % 10;
        peso = peso == 2 ? 1 : 2;
    }
    const int resto = soma % 10;
    return quint8(resto == 0 ? 0 : 10 - resto);
}

QString ValidaCpf(const QString& texto)
{
    return verificar(texto, regraCpf);
}

QString ValidaCnpj(const QString& texto)
{
    return verificar(texto, regraCnpj);
}

bool ValidaCgcCpf(const QString& documento, bool silencioso)
{
    QString veredito;
    // An empty document is judged "False" without calling either rule, so no conversion box
    // appears.
    if (documento.isEmpty())
        veredito = QStringLiteral("False");
    else if (documento.size() == 16)
        veredito = ValidaCnpj(documento);
    else
        veredito = ValidaCpf(documento);
    if (veredito == u"True")
        return true;
    if (!silencioso)
        MsgInconsistencia(veredito == u"False" ? QStringLiteral("CGC ou CPF Incorreto, Por favor Verifique!")
                                               : QStringLiteral("Número incorreto de caracteres!"));
    return false;
}
