#pragma once
// The loyalty card of the scheme: its 19-digit number ("639273", a 10-digit
// control part, a 2-digit suffix and a Luhn check digit), the six-column
// card record every job writes, and the customer behind a card number.

#include "db/comandosql.h"
#include "db/sql.h"

#include <QHash>
#include <QString>
#include <QStringList>

inline const QString PrefixoCartaoFidelidade = QStringLiteral("639273");

struct CartaoFidelidade {
    QString numero;   // the digits stored in NR_CARTAO
    QString controle; // the control part, stored as a number in NR_CONTROLE_CARTAO
};

// Prefix + control part + suffix + the check digit of the first 16 of them.
// A part shorter than its size stays as it is (the characters that exist).
CartaoFidelidade MontarCartaoFidelidade(const QString& controle, const QString& sufixo);
// The card of the scheme made from a partner's card digits: the control
// part is characters 7 to 16 of them and the suffix characters 17 and 18.
// A card of the scheme gives itself again.
CartaoFidelidade CartaoFidelidadeDeDigitos(const QString& digitos);

// The card record (RC_CLI_FIDELI_CARTAO), in its one column order:
// CD_EMP 1, CD_CLI, DT_CAD, CD_USU, NR_CARTAO, NR_CONTROLE_CARTAO. `hoje`
// is the date literal of today; the control part goes as the bare number it
// is written as (leading zeros carry no value), and an empty one is left
// out by Inserir.
RegistroSql RegistroCartaoFidelidade(qint64 cliente, const CartaoFidelidade& cartao, const ValorSql& hoje);

enum class OrdemBuscaCartao {
    AntigoPrimeiro, // the partner's old number in RC_CLI, then the current card (points)
    AtualPrimeiro   // the current card, then the old number (member and loyalty loads)
};
// The customer behind a card number (its code as the value), not found
// when neither look-up finds it, failed when one of them failed. Digits
// only; an empty number is never looked up, so it cannot match a customer
// whose stored number is empty.
ResultadoBusca ClientePorCartao(const QString& digitosCartao, OrdemBuscaCartao ordem = OrdemBuscaCartao::AntigoPrimeiro);

// The answers of ClientePorCartao for many card numbers at once, looked up
// in one statement per table (lists of at most 1,000 numbers) for a run of
// lines that do not change which customer holds a card. Only what the
// statements answered is known: a number not asked, or whose statement
// failed, is left to ClientePorCartao, so a failure is never "not found".
class CartoesConhecidos {
public:
    // Forgets the earlier answers and asks for these numbers (digits only;
    // empty ones are skipped, as ClientePorCartao never looks them up).
    // Without `naoAchados` only the customers found are kept.
    void buscar(const QStringList& digitos, OrdemBuscaCartao ordem = OrdemBuscaCartao::AntigoPrimeiro, bool naoAchados = true);
    // The same answers (not found included) for the cards, old numbers
    // first, and the customers of control numbers (NR_CONTROLE_CARTAO), in
    // one statement for both tables: one round trip where the other form
    // takes two, and one more for each control number a line then asks.
    void buscarComControles(const QStringList& digitos, const QList<qint64>& controles);
    // The first customer code (null: none) the control number's own
    // look-up would read, as read ahead; `conhecido` false when it was not
    // read, or its statement failed: the line then asks itself.
    ResultadoBusca clientePorControle(qint64 controle, bool& conhecido) const;
    // ClientePorCartao's answer: as read ahead (found, or not found when
    // the statements answered for certain), or, for a number not read or
    // whose statement failed, ClientePorCartao's own asked now.
    ResultadoBusca cliente(const QString& digitos, OrdemBuscaCartao ordem = OrdemBuscaCartao::AntigoPrimeiro) const;
    // Whether cliente() answers from what was read, without a statement.
    bool conhece(const QString& digitos, OrdemBuscaCartao ordem = OrdemBuscaCartao::AntigoPrimeiro) const
    {
        return digitos.isEmpty() || (ordem == m_ordem && m_clientes.contains(digitos));
    }
    // What a line learnt itself: `digitos` is `cliente`'s (0: nobody's).
    void guardar(const QString& digitos, qint64 cliente) { m_clientes.insert(digitos, cliente); }
    void esquecer();
    // Forgets one number, and every number held by one customer: a line
    // that writes a customer's cards or old number sends later lines with
    // them to the database.
    void esquecer(const QString& digitos);
    void esquecerCliente(qint64 cliente);

private:
    OrdemBuscaCartao m_ordem = OrdemBuscaCartao::AntigoPrimeiro;
    QHash<QString, qint64> m_clientes; // 0: no customer holds it
    QHash<qint64, QVariant> m_controles; // the first CD_CLI read; null: no row
};
