// The field helpers the jobs apply before they look anything up: digits,
// folding of accents and special characters, the loyalty card's check digit
// and the CPF / CNPJ checks, with the quirks the partners' files rely on.

#include "jobs/campos.h"
#include "support/operadorteste.h"

#include <QTest>

namespace {

// The Luhn test as a card reader applies it: from the rightmost digit,
// every second digit doubled (minus 9 above 9), the sum a multiple of 10.
bool passaLuhn(const QString& numero)
{
    // Worked example with 79927398713, the number the row "exemplo classico" completes: from the
    // right the digits count 3, 2, 7, 7, 9, 6, 7, 4, 9, 9, 7, which sum to 70, so the number
    // passes.
    int soma = 0;
    // Starts undoubled, so the rightmost digit (the check digit) is never doubled, and doubling
    // alternates leftward from there.
    bool dobrar = false;
    for (qsizetype i = numero.size() - 1; i >= 0; --i) {
        int d = numero[i].digitValue();
        if (dobrar) {
            d *= 2;
            // A doubled digit is at most 18, and subtracting 9 gives the sum of its two digits: 8
            // doubled is 16, counted as 7.
            if (d > 9)
                d -= 9;
        }
        soma += d;
        dobrar = !dobrar;
    }
    return soma % 10 == 0;
}

} // namespace

// Each slot with a _data twin runs once per row of the table that twin builds, and reads the row
// with QFETCH.
class TestCampos : public QObject {
    Q_OBJECT

private slots:
    void extraiDigitos_data();
    void extraiDigitos();

    void retiraCaracteresEspeciais_data();
    void retiraCaracteresEspeciais();
    void retiraCaracteresEspeciaisTabelaCompleta();

    void calculaDigitoCartao_data();
    void calculaDigitoCartao();
    void digitoCartaoFazNumeroPassarLuhn_data();
    void digitoCartaoFazNumeroPassarLuhn();
    void digitoCartaoComCaractereNaoNumerico();

    void validaCpf_data();
    void validaCpf();
    void validaCnpj_data();
    void validaCnpj();

    void validaCgcCpf_data();
    void validaCgcCpf();
};

// ExtraiDigitos keeps only the characters 0 to 9, in their order, and gives an empty string when
// there are none.
void TestCampos::extraiDigitos_data()
{
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("telefone") << QStringLiteral("(48) 3222-1234") << QStringLiteral("4832221234");
    QTest::newRow("cnpj pontuado") << QStringLiteral("11.222.333/0001-81") << QStringLiteral("11222333000181");
    QTest::newRow("sem digitos") << QStringLiteral("CARTÃO nº X") << QString();
    QTest::newRow("vazio") << QString() << QString();
    // Blanks go but leading zeros stay, so the result is text, not a number.
    QTest::newRow("zeros a esquerda ficam") << QStringLiteral(" 007 ") << QStringLiteral("007");
    QTest::newRow("misturado") << QStringLiteral("a1b2c3") << QStringLiteral("123");
    // Only 0 to 9 count: other scripts' digits and superscripts do not.
    QTest::newRow("outros digitos unicode") << QStringLiteral("\u0661\u0662 \u00B2 5") << QStringLiteral("5");
}

void TestCampos::extraiDigitos()
{
    QFETCH(QString, entrada);
    QFETCH(QString, esperado);
    QCOMPARE(ExtraiDigitos(entrada), esperado);
}

void TestCampos::retiraCaracteresEspeciais_data()
{
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("til, agudo, cedilha") << QStringLiteral("ã Á ç") << QStringLiteral("a A c");
    QTest::newRow("apostrofo e hifen viram brancos") << QStringLiteral("D'AVILA-SILVA") << QStringLiteral("D AVILA SILVA");
    QTest::newRow("circunflexos") << QStringLiteral("Ââ") << QStringLiteral("Aa");
    // Only characters in the replacement table change; accented letters outside it pass through
    // untouched.
    QTest::newRow("letras fora da tabela ficam") << QStringLiteral("èüñÜ") << QStringLiteral("èüñÜ");
    // Each character maps to exactly one character, so runs of blanks keep their length and
    // nothing is trimmed.
    QTest::newRow("brancos nao colapsam nem aparam") << QStringLiteral("  JOSÉ  ") << QStringLiteral("  JOSE  ");
    QTest::newRow("nome completo") << QStringLiteral("JOÃO D'ÁVILA DA CONCEIÇÃO / SÃO JOSÉ")
                                   << QStringLiteral("JOAO D AVILA DA CONCEICAO   SAO JOSE");
    QTest::newRow("ordinais e grau") << QStringLiteral("Rua 1ª nº 2º 30°C §4") << QStringLiteral("Rua 1  n  2  30 C  4");
    // The inverted question mark is the one table entry that becomes a letter, C, rather than a
    // blank.
    QTest::newRow("interrogacao invertida vira C") << QStringLiteral("CONCEI\u00BFAO") << QStringLiteral("CONCEICAO");
    QTest::newRow("separadores") << QStringLiteral("a\\b*c?d:e;f|g") << QStringLiteral("a b c d e f g");
    QTest::newRow("maiusculas sem par na tabela") << QStringLiteral("ÈÌÒÙ") << QStringLiteral("ÈÌÒÙ");
}

void TestCampos::retiraCaracteresEspeciais()
{
    QFETCH(QString, entrada);
    QFETCH(QString, esperado);
    const QString r = RetiraCaracteresEspeciais(entrada);
    QCOMPARE(r, esperado);
    // Every replacement is one character for one character, so the length never changes, even
    // where an apostrophe or a separator becomes a blank.
    QCOMPARE(r.size(), entrada.size());
    // Apostrophes become blanks in every row, so none survives the call.
    QVERIFY(!r.contains(u'\''));
}

void TestCampos::retiraCaracteresEspeciaisTabelaCompleta()
{
    // Every row of the replacement table, in one text.
    const QString de = QStringLiteral("\u00AA\u00BA\u00B0\u00A7áãÁÃâÂàÀéÉêÊíÍõÕôÔóÓÚú/\\*?:;-'çÇ\u00BF|");
    const QString para = QStringLiteral("    aaAAaAaAeEeEiIoOoOoOUu        cCC ");
    // Both strings hold 38 characters, one per table entry, matched position by position; this
    // count guards the literal against a character lost in editing.
    QCOMPARE(de.size(), 38);
    QCOMPARE(RetiraCaracteresEspeciais(de), para);
}

void TestCampos::calculaDigitoCartao_data()
{
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<int>("esperado");
    // Even with nothing to read, the digit is 0 and the call reports success.
    QTest::newRow("vazio") << QString() << 0;
    QTest::newRow("exemplo classico") << QStringLiteral("7992739871") << 3;
    // Worked: 6392730000000001 followed by 0 counts, from the right, 0, then 2 (the 1 doubled),
    // then zeros, then 6, 7, 4, 9, 6, 6. The sum is 40, so 0 is the digit.
    QTest::newRow("prefixo e controle 1") << QStringLiteral("6392730000000001") << 0;
    // These are the same first 16 digits as the row above, so the digit is the same; the trailing
    // 00 is ignored.
    QTest::newRow("so os 16 primeiros contam") << QStringLiteral("639273000000000100") << 0;
    QTest::newRow("15 digitos") << QStringLiteral("639273123456789") << 2;
    // 59 passes: 9 undoubled, plus 5 doubled to 10 and counted as 1, makes 10.
    QTest::newRow("um digito") << QStringLiteral("5") << 9;
}

void TestCampos::calculaDigitoCartao()
{
    QFETCH(QString, entrada);
    QFETCH(int, esperado);
    bool ok = false;
    QCOMPARE(int(CalculaDigitoCartao(entrada, &ok)), esperado);
    // Every row here holds only digits in its first 16 characters, and ok is true for all of them,
    // the empty row included.
    QVERIFY(ok);
}

void TestCampos::digitoCartaoFazNumeroPassarLuhn_data()
{
    QTest::addColumn<QString>("controle");
    // Each ten-digit control number, after the prefix 639273, makes a 16-digit base.
    for (const char* c : {"0000000001", "0000000042", "1234567890", "9999999999", "0004512873"})
        QTest::newRow(c) << QString::fromLatin1(c);
}

void TestCampos::digitoCartaoFazNumeroPassarLuhn()
{
    QFETCH(QString, controle);
    const QString base = QStringLiteral("639273") + controle;
    const int digito = CalculaDigitoCartao(base);
    QVERIFY(passaLuhn(base + QString::number(digito)));
    // Any other digit fails, so the digit is the only one that works.
    QVERIFY(!passaLuhn(base + QString::number((digito + 1) % 10)));
    // A card's 19 digits (control, suffix "00", check digit) give the same
    // digit as its first 16.
    QCOMPARE(int(CalculaDigitoCartao(base + QStringLiteral("00") + QString::number(digito))), digito);
}

void TestCampos::digitoCartaoComCaractereNaoNumerico()
{
    bool ok = true;
    // The A is the 12th character, inside the 16 that are read, so ok turns false.
    CalculaDigitoCartao(QStringLiteral("63927300000A0001"), &ok);
    QVERIFY(!ok);
    // Beyond the 16th character nothing is read.
    ok = false;
    // The hyphen and the X are the 17th and 18th characters, past the 16 that are read.
    CalculaDigitoCartao(QStringLiteral("6392730000000001-X"), &ok);
    QVERIFY(ok);
}

void TestCampos::validaCpf_data()
{
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("esperado");
    // caixaConversao marks rows whose text cannot be converted: ValidaCpf then returns an empty
    // string and shows one simple box instead of a verdict.
    QTest::addColumn<bool>("caixaConversao");
    // ValidaCpf answers with the text True or False, not a bool. Worked: the first nine digits,
    // weighted 10 down to 2, sum to 295, which leaves 9 by 11, so the first check digit is 11 - 9
    // = 2. The ten digits, weighted 11 down to 2, give 347, which leaves 6, so the second is 5.
    QTest::newRow("onze digitos valido") << QStringLiteral("52998224725") << QStringLiteral("True") << false;
    QTest::newRow("nove hifen dois valido") << QStringLiteral("529982247-25") << QStringLiteral("True") << false;
    QTest::newRow("ultimo digito errado") << QStringLiteral("52998224724") << QStringLiteral("False") << false;
    QTest::newRow("primeiro digito errado") << QStringLiteral("52998224735") << QStringLiteral("False") << false;
    // All zeros pass the arithmetic, since every weighted sum is 0 and each check digit comes out
    // 0.
    QTest::newRow("onze zeros passam") << QStringLiteral("00000000000") << QStringLiteral("True") << false;
    QTest::newRow("zeros com hifen passam") << QStringLiteral("000000000-00") << QStringLiteral("True") << false;
    // Worked: 123456789, weighted 10 down to 2, sums to 210, which leaves 1 by 11; a remainder of
    // 0 or 1 gives the digit 0 rather than 11 or 10.
    QTest::newRow("resto 1 vira digito 0") << QStringLiteral("12345678909") << QStringLiteral("True") << false;
    // Only the first nine and the last two characters are read.
    QTest::newRow("meio ignorado") << QStringLiteral("529982247xyz25") << QStringLiteral("True") << false;
    // The dots fall inside the first nine characters, so the conversion fails.
    QTest::newRow("pontuado cai na conversao") << QStringLiteral("529.982.247-25") << QString() << true;
}

void TestCampos::validaCpf()
{
    QFETCH(QString, entrada);
    QFETCH(QString, esperado);
    QFETCH(bool, caixaConversao);
    OperadorTeste op;
    QCOMPARE(ValidaCpf(entrada), esperado);
    // The boxes shown during the call are read back from op.mensagens: none for a verdict, exactly
    // one for a failed conversion.
    QCOMPARE(op.mensagens.size(), caixaConversao ? 1 : 0);
    if (caixaConversao) {
        QCOMPARE(op.mensagens[0].tipo, TipoMensagem::Simples);
        QVERIFY(!op.mensagens[0].texto.isEmpty());
    }
}

void TestCampos::validaCnpj_data()
{
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("barra e hifen") << QStringLiteral("11222333/0001-81") << QStringLiteral("True");
    QTest::newRow("outro valido") << QStringLiteral("33000167/0001-01") << QStringLiteral("True");
    // The 9th and 14th characters are not read as digits, whatever they hold.
    QTest::newRow("separadores quaisquer") << QStringLiteral("11222333X0001Y81") << QStringLiteral("True");
    // Builds 1122233390001981: digits in the separator positions are ignored as well.
    QTest::newRow("separadores digitos") << QStringLiteral("112223339000198 ").left(14) + QStringLiteral("81")
                                         << QStringLiteral("True");
    QTest::newRow("segundo digito errado") << QStringLiteral("11222333/0001-82") << QStringLiteral("False");
    QTest::newRow("primeiro digito errado") << QStringLiteral("11222333/0001-71") << QStringLiteral("False");
    // A letter among the digits makes the conversion fail, giving an empty result and one box, as
    // for the CPF.
    QTest::newRow("letra na base") << QStringLiteral("1122A333/0001-81") << QString();
}

void TestCampos::validaCnpj()
{
    QFETCH(QString, entrada);
    QFETCH(QString, esperado);
    OperadorTeste op;
    QCOMPARE(ValidaCnpj(entrada), esperado);
    // Exactly the rows with an empty expected result show the conversion box.
    QCOMPARE(op.mensagens.size(), esperado.isEmpty() ? 1 : 0);
}

void TestCampos::validaCgcCpf_data()
{
    QTest::addColumn<QString>("documento");
    // silencioso suppresses the inconsistency box but, as the last row shows, not the conversion
    // box.
    QTest::addColumn<bool>("silencioso");
    QTest::addColumn<bool>("esperado");
    // Messages shown, in order: "S" the plain conversion-failure box,
    // otherwise the inconsistency box's text.
    QTest::addColumn<QStringList>("mensagens");
    const QString incorreto = QStringLiteral("CGC ou CPF Incorreto, Por favor Verifique!");
    const QString caracteres = QStringLiteral("Número incorreto de caracteres!");

    // An empty document fails with the inconsistency box alone.
    QTest::newRow("vazio") << QString() << false << false << QStringList{incorreto};
    QTest::newRow("vazio silencioso") << QString() << true << false << QStringList{};
    QTest::newRow("cpf valido") << QStringLiteral("52998224725") << false << true << QStringList{};
    QTest::newRow("cpf com hifen") << QStringLiteral("529982247-25") << false << true << QStringList{};
    QTest::newRow("cpf invalido") << QStringLiteral("52998224724") << false << false << QStringList{incorreto};
    QTest::newRow("cpf invalido silencioso") << QStringLiteral("52998224724") << true << false << QStringList{};
    QTest::newRow("onze zeros") << QStringLiteral("00000000000") << true << true << QStringList{};
    // 16 characters go to the CNPJ check, 11 and 14 go to the CPF check, and 18 gets the
    // wrong-length box.
    QTest::newRow("cnpj 16 caracteres") << QStringLiteral("11222333/0001-81") << false << true << QStringList{};
    QTest::newRow("cnpj 16 errado") << QStringLiteral("11222333/0001-80") << false << false << QStringList{incorreto};
    // 14 bare digits are not 16 characters: the CPF check reads them.
    QTest::newRow("cnpj so digitos vai ao cpf") << QStringLiteral("11222333000181") << false << false
                                                << QStringList{incorreto};
    // With 18 characters the conversion box comes first, then the wrong-length box.
    QTest::newRow("cnpj pontuado 18") << QStringLiteral("11.222.333/0001-81") << false << false
                                      << QStringList{QStringLiteral("S"), caracteres};
    // The conversion box shows even when silent.
    QTest::newRow("cnpj pontuado silencioso") << QStringLiteral("11.222.333/0001-81") << true << false
                                              << QStringList{QStringLiteral("S")};
}

void TestCampos::validaCgcCpf()
{
    QFETCH(QString, documento);
    QFETCH(bool, silencioso);
    QFETCH(bool, esperado);
    QFETCH(QStringList, mensagens);
    OperadorTeste op;
    // The copy is compared after the call to show that ValidaCgcCpf leaves the document as it was.
    const QString antes = documento;
    QCOMPARE(ValidaCgcCpf(documento, silencioso), esperado);
    QCOMPARE(documento, antes);
    QStringList vistas;
    // Each simple box is recorded as S, and each inconsistency box by its text once its kind and
    // title are checked, so order and content are compared as one list.
    for (const auto& m : op.mensagens) {
        if (m.tipo == TipoMensagem::Simples) {
            vistas << QStringLiteral("S");
        } else {
            QCOMPARE(m.tipo, TipoMensagem::Inconsistencia);
            QCOMPARE(m.titulo, QStringLiteral("Inconsistência de Dados"));
            vistas << m.texto;
        }
    }
    QCOMPARE(vistas, mensagens);
}

// Runs the tests on a core application, with no window system.
QTEST_GUILESS_MAIN(TestCampos)
#include "tst_campos.moc"
