// The login check shared by the window and the command line: user codes as
// GLB_USU holds them (32 bits), codes no user can have, and the pause after
// a refusal.
#include "support/bancoteste.h"
#include "support/operadorteste.h"

#include "db/codificador.h"
#include "db/estado.h"
#include "db/sql.h"
#include "services/login.h"

#include <QTest>

#include <chrono>

// Registered so that ResultadoLogin can be a QTest data column and be compared with QCOMPARE.
Q_DECLARE_METATYPE(ResultadoLogin)

class TstLogin : public QObject {
    Q_OBJECT
private slots:
    // The pause recorder installed by conferir captures that row's local list by reference, so the
    // default pause is put back before the list goes out of scope.
    void cleanup() { DefinirEsperaLogin({}); }
    void conferir_data();
    void conferir();
};

void TstLogin::conferir_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<ResultadoLogin>("resultado");
    QTest::addColumn<int>("usuario");
    for (const QString& p : ProdutosTeste()) {
        // Each row is named "product:case" and already carries the product in its first column, so
        // the calls below add only the remaining four columns.
        const auto linha = [&](const char* caso) -> QTestData& { return QTest::newRow(qPrintable(p + u':' + QLatin1String(caso))) << p; };
        linha("usuario 7") << "7" << "1234" << ResultadoLogin::Aceito << 7;
        // 40000 is above 32767, so this row fails if the typed code passes through a 16-bit value
        // on its way to GLB_USU.
        linha("usuario acima de 32767") << "40000" << "1234" << ResultadoLogin::Aceito << 40000;
        linha("zeros a esquerda") << "0040000" << "1234" << ResultadoLogin::Aceito << 40000;
        // The typed "limite" is accepted against the password stored as "LIMITE", so this row also
        // pins a comparison that ignores letter case.
        linha("maior codigo de 32 bits") << "2147483647" << "limite" << ResultadoLogin::Aceito << 2147483647;
        linha("senha errada") << "40000" << "4321" << ResultadoLogin::SenhaInvalida << 0;
        linha("usuario inexistente") << "8" << "1234" << ResultadoLogin::NaoAutorizado << 0;
        // Codes that wrapped to another user (0 exists here) are nobody's.
        linha("acima de 32 bits") << "2147483648" << "1234" << ResultadoLogin::NaoAutorizado << 0;
        // 4294967296 and 18446744073709551616 both leave 0 in their low 32 bits, which is the code
        // of the seeded user NINGUEM, so these rows fail if the code is truncated instead of
        // refused.
        linha("2 elevado a 32") << "4294967296" << "1234" << ResultadoLogin::NaoAutorizado << 0;
        linha("2 elevado a 64") << "18446744073709551616" << "1234" << ResultadoLogin::NaoAutorizado << 0;
        linha("mais digitos que um numero") << "99999999999999999999999999" << "1234" << ResultadoLogin::NaoAutorizado << 0;
        // An empty code is not a refusal by user or password, so no pause is expected for it.
        linha("codigo vazio") << "" << "1234" << ResultadoLogin::CodigoNaoInformado << 0;
    }
}

// A refusal by user or password is answered after the pause; an accepted
// login and a code not typed at all are answered at once.
void TstLogin::conferir()
{
    QFETCH(QString, produto);
    QFETCH(QString, codigo);
    QFETCH(QString, senha);
    QFETCH(ResultadoLogin, resultado);
    QFETCH(int, usuario);
    OperadorTeste op;
    BancoTeste banco;
    QVERIFY2(banco.criar(produto), qPrintable(banco.erro()));
    for (const auto& [cd, nome, s] : {std::tuple{0, "NINGUEM", "1234"}, std::tuple{7, "JOAO DA SILVA", "1234"},
                                      std::tuple{40000, "MARIA ALTA", "1234"}, std::tuple{2147483647, "ULTIMO", "LIMITE"}})
        QVERIFY(banco.executar(QStringLiteral("INSERT INTO GLB_USU (CD_USU, NM_USU, SENHA) VALUES (%1, %2, %3)")
                                   .arg(cd)
                                   .arg(TextoSql(QLatin1String(nome)), TextoSql(Codifica(QLatin1String(s))))));
    QList<qint64> esperas;
    DefinirEsperaLogin([&](std::chrono::milliseconds t) { esperas << t.count(); });
    // Preset so that a refusal can be seen leaving both untouched; -1 is the code of no seeded
    // user.
    Global().LoginConfirmado = false;
    Global().CodigoUsuario = -1;

    QCOMPARE(ConferirUsuario(codigo, senha), resultado);
    const bool recusado = resultado == ResultadoLogin::NaoAutorizado || resultado == ResultadoLogin::SenhaInvalida;
    // A refusal expects exactly one recorded pause of 2000 ms; every other result expects none.
    QCOMPARE(esperas, recusado ? QList<qint64>{2000} : QList<qint64>{});
    QCOMPARE(Global().LoginConfirmado, resultado == ResultadoLogin::Aceito);
    if (resultado == ResultadoLogin::Aceito)
        QCOMPARE(Global().CodigoUsuario, qint32(usuario));
    else
        QCOMPARE(Global().CodigoUsuario, qint32(-1));
}

QTEST_GUILESS_MAIN(TstLogin)
#include "tst_login.moc"
