#pragma once
// Statements whose values travel to the driver with their type. A job writes
// a statement once, with "?" where each value goes; the connection prepares
// each distinct text once and then only binds the values of every line,
// instead of compiling a new SQL text per line. What a person reads (the
// error dialog's "S&ql", the query log, the recorded statements of the tests)
// is still the full text with every value written as a literal, exactly as
// the literal helpers would have written it.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Dialeto;

// One value of a statement: what is bound, and the literal that stands for
// it in the readable text.
class ValorSql {
public:
    enum class Tipo {
        Texto,   // bound as text; literal quoted with every quote doubled
        Inteiro, // bound as a 64-bit integer; literal bare
        Decimal, // bound as a double; literal with "." and never in exponent form
        Data,    // bound as a date; literal from DataBanco
        Nulo,    // written inline as NULL, never bound
        Literal  // SQL text written inline as given (a column, GETDATE(), a
                 // DataBanco literal of the server date): never outside input
    };

    static ValorSql texto(const QString& texto);
    static ValorSql inteiro(qint64 valor);
    static ValorSql decimal(double valor);
    // A number read from outside: bound as a whole number when it is one
    // (so that a whole-number column keeps its index on the servers), as a
    // double otherwise. The literal is NumeroSql's either way.
    static ValorSql numero(double valor);
    static ValorSql data(const QDate& data);
    static ValorSql nulo();
    static ValorSql literal(const QString& sql);

    // The same bound value shown with another literal, for the few columns
    // whose statements have always been written in a form of their own.
    ValorSql comLiteral(const QString& literal) const
    {
        ValorSql v = *this;
        v.m_literal = literal;
        return v;
    }

    Tipo tipo() const { return m_tipo; }
    // The value as a SQL literal, as the query log shows it.
    const QString& textoLiteral() const { return m_literal; }
    // Bound values go to the driver; the others are part of the text.
    bool vinculado() const { return m_tipo != Tipo::Nulo && m_tipo != Tipo::Literal; }
    const QVariant& valor() const { return m_valor; }

private:
    Tipo m_tipo = Tipo::Nulo;
    QString m_literal;
    QVariant m_valor;
};

// A statement (or a piece of one, such as a condition) with its values.
// Pieces join with "+"; the values follow their "?" in order.
class ComandoSql {
public:
    ComandoSql() = default;
    // A text without values. It must not hold "?" (use the other form).
    ComandoSql(const QString& texto); // NOLINT: plain text converts freely
    ComandoSql(const char* texto) : ComandoSql(QString::fromUtf8(texto)) {}
    // `modelo` holds one "?" per value. The model is the developer's own
    // text, never outside input: outside input enters only as a value.
    ComandoSql(const QString& modelo, std::initializer_list<ValorSql> valores);
    ComandoSql(const QString& modelo, const QList<ValorSql>& valores);

    bool vazio() const;
    // The text with every value as its literal.
    QString literal() const;
    // The text handed to the driver: "?" for each bound value, the others
    // written inline.
    QString textoPreparado() const;
    // The bound values, in the order of their "?".
    QVariantList valoresVinculados() const;
    const QList<ValorSql>& valores() const { return m_valores; }

    ComandoSql& operator+=(const ComandoSql& outro);
    friend ComandoSql operator+(ComandoSql a, const ComandoSql& b) { return a += b; }

private:
    // Text pieces and values alternate: m_partes has one more element than
    // m_valores.
    QStringList m_partes{QString()};
    QList<ValorSql> m_valores;
};

// A record to insert or update, one column per call, in the order of the
// statement. It gives the specified helpers their parallel column and value
// lists (CamposSql / ValoresSql), so Inserir still leaves out the columns
// whose literal is "NULL", "##", "''" or empty, and it carries the typed
// values for the prepared form of the same statement.
class RegistroSql {
public:
    RegistroSql& texto(const QString& coluna, const QString& valor) { return valorColuna(coluna, ValorSql::texto(valor)); }
    RegistroSql& inteiro(const QString& coluna, qint64 valor) { return valorColuna(coluna, ValorSql::inteiro(valor)); }
    RegistroSql& decimal(const QString& coluna, double valor) { return valorColuna(coluna, ValorSql::decimal(valor)); }
    RegistroSql& data(const QString& coluna, const QDate& valor) { return valorColuna(coluna, ValorSql::data(valor)); }
    RegistroSql& nulo(const QString& coluna) { return valorColuna(coluna, ValorSql::nulo()); }
    RegistroSql& literal(const QString& coluna, const QString& sql) { return valorColuna(coluna, ValorSql::literal(sql)); }
    RegistroSql& valorColuna(const QString& coluna, const ValorSql& valor);

    const QStringList& campos() const { return m_campos; }
    QStringList valoresLiterais() const;
    const QList<ValorSql>& valores() const { return m_valores; }
    qsizetype tamanho() const { return m_campos.size(); }
    void trocarValor(qsizetype i, const ValorSql& valor) { m_valores[i] = valor; }

    // "Insert Into T(a,b) Values (?,?)" with the columns Inserir keeps.
    ComandoSql comandoInsercao(const QString& tabela) const;
    // Its two halves: the columns Inserir keeps ("a,b") and the row of
    // their values ("(?,?)"), for a statement of several rows.
    QString colunasInsercao() const;
    ComandoSql linhaInsercao() const;
    // "UPDATE T SET a = ?,b = ?" (every column), plus " Where " + condition.
    ComandoSql comandoAlteracao(const QString& tabela, const ComandoSql& condicao) const;

    // Whether Inserir leaves a value out of its statement.
    static bool valorOmitido(const QString& literal);

private:
    QStringList m_campos;
    QList<ValorSql> m_valores;
};
