/*
 * Builds typed SQL values and statements. Each ValorSql carries both the variant bound to the
 * driver and the literal shown in readable text. ComandoSql keeps text pieces alternating with
 * values, so literal() and textoPreparado() walk the same list and differ only in what stands for
 * each bound value. RegistroSql gathers column and value pairs and turns them into INSERT and
 * UPDATE statements, leaving out of inserts the columns that valorOmitido names.
 */
#include "db/comandosql.h"

#include "db/sql.h"

ValorSql ValorSql::texto(const QString& texto)
{
    ValorSql v;
    v.m_tipo = Tipo::Texto;
    v.m_literal = TextoSql(texto);
    // A null text is bound as an empty one, never as a null value.
    v.m_valor = texto.isNull() ? QStringLiteral("") : texto;
    return v;
}

ValorSql ValorSql::inteiro(qint64 valor)
{
    ValorSql v;
    v.m_tipo = Tipo::Inteiro;
    v.m_literal = NumeroSql(valor);
    v.m_valor = valor;
    return v;
}

ValorSql ValorSql::decimal(double valor)
{
    ValorSql v;
    v.m_tipo = Tipo::Decimal;
    v.m_literal = NumeroSql(valor);
    v.m_valor = valor;
    return v;
}

ValorSql ValorSql::numero(double valor)
{
    // 42.0 becomes inteiro(42), while 2.5 and 1e16 stay decimal. The bound is tested first, so the
    // cast to qint64 only sees values within its range, and a NaN fails the test and goes to
    // decimal.
    if (qAbs(valor) < 1e15 && valor == double(qint64(valor)))
        return inteiro(qint64(valor));
    return decimal(valor);
}

ValorSql ValorSql::data(const QDate& data)
{
    // An invalid date is written as NULL rather than bound.
    if (!data.isValid())
        return nulo();
    ValorSql v;
    v.m_tipo = Tipo::Data;
    v.m_literal = DataBanco(data);
    v.m_valor = data;
    return v;
}

ValorSql ValorSql::nulo()
{
    ValorSql v;
    v.m_tipo = Tipo::Nulo;
    // No m_valor: vinculado() is false for Nulo, so this is always written inline.
    v.m_literal = QStringLiteral("NULL");
    return v;
}

ValorSql ValorSql::literal(const QString& sql)
{
    ValorSql v;
    v.m_tipo = Tipo::Literal;
    v.m_literal = sql;
    return v;
}

// ---------------------------------------------------------------------------

ComandoSql::ComandoSql(const QString& texto) : m_partes{texto}
{
}

ComandoSql::ComandoSql(const QString& modelo, std::initializer_list<ValorSql> valores)
    : ComandoSql(modelo, QList<ValorSql>(valores))
{
}

ComandoSql::ComandoSql(const QString& modelo, const QList<ValorSql>& valores)
{
    // "a = ? AND b = ?" gives the pieces "a = ", " AND b = " and "".
    m_partes = modelo.split(u'?');
    m_valores = valores;
    // A model whose marks do not match its values is a programming slip;
    // the text keeps its marks so that the statement fails loudly instead
    // of running with a value in the wrong place.
    Q_ASSERT(m_partes.size() == m_valores.size() + 1);
    // Pads with empty pieces so that m_partes keeps one more element than m_valores.
    while (m_valores.size() >= m_partes.size())
        m_partes << QString();
    // Surplus pieces are joined back with their "?": "a=? b=?" with one value becomes ["a=", "
    // b=?"].
    while (m_partes.size() > m_valores.size() + 1) {
        const QString ultima = m_partes.takeLast();
        m_partes.last() += u'?' + ultima;
    }
}

bool ComandoSql::vazio() const
{
    // True for a default-built statement or one made from an empty text.
    return m_valores.isEmpty() && m_partes.size() == 1 && m_partes.first().isEmpty();
}

QString ComandoSql::literal() const
{
    QString r = m_partes.first();
    for (qsizetype i = 0; i < m_valores.size(); ++i)
        r += m_valores[i].textoLiteral() + m_partes[i + 1];
    return r;
}

QString ComandoSql::textoPreparado() const
{
    QString r = m_partes.first();
    for (qsizetype i = 0; i < m_valores.size(); ++i)
        r += (m_valores[i].vinculado() ? QStringLiteral("?") : m_valores[i].textoLiteral()) + m_partes[i + 1];
    return r;
}

QVariantList ComandoSql::valoresVinculados() const
{
    QVariantList r;
    for (const ValorSql& v : m_valores)
        if (v.vinculado())
            r << v.valor();
    return r;
}

ComandoSql& ComandoSql::operator+=(const ComandoSql& outro)
{
    // The last piece of this statement and the first of the other merge, which keeps the pieces
    // one more than the values.
    m_partes.last() += outro.m_partes.first();
    for (qsizetype i = 0; i < outro.m_valores.size(); ++i) {
        m_valores << outro.m_valores[i];
        m_partes << outro.m_partes[i + 1];
    }
    return *this;
}

// ---------------------------------------------------------------------------

RegistroSql& RegistroSql::valorColuna(const QString& coluna, const ValorSql& valor)
{
    // Columns and values stay parallel lists; a repeated column is not checked.
    m_campos << coluna;
    m_valores << valor;
    return *this;
}

QStringList RegistroSql::valoresLiterais() const
{
    QStringList r;
    r.reserve(m_valores.size());
    for (const ValorSql& v : m_valores)
        r << v.textoLiteral();
    return r;
}

bool RegistroSql::valorOmitido(const QString& v)
{
    return v.isEmpty() || v == u"NULL" || v == u"##" || v == u"''";
}

QString RegistroSql::colunasInsercao() const
{
    QStringList colunas;
    for (qsizetype i = 0; i < m_campos.size(); ++i)
        if (i == 0 || !valorOmitido(m_valores[i].textoLiteral()))
            colunas << m_campos[i];
    return colunas.join(u',');
}

ComandoSql RegistroSql::linhaInsercao() const
{
    QStringList marcas;
    QList<ValorSql> valores;
    for (qsizetype i = 0; i < m_campos.size(); ++i) {
        // The same rule as colunasInsercao, so the row's marks line up with its columns.
        if (i > 0 && valorOmitido(m_valores[i].textoLiteral()))
            continue;
        marcas << QStringLiteral("?");
        valores << m_valores[i];
    }
    return ComandoSql(u'(' + marcas.join(u',') + u')', valores);
}

ComandoSql RegistroSql::comandoInsercao(const QString& tabela) const
{
    // The same columns the literal Inserir keeps: the first always, the
    // others when their literal is not one of the "no value" forms.
    QString colunas = QStringLiteral("Insert Into ") + tabela + u'(';
    QString marcas;
    QList<ValorSql> valores;
    for (qsizetype i = 0; i < m_campos.size(); ++i) {
        if (i > 0 && valorOmitido(m_valores[i].textoLiteral()))
            continue;
        // Since column 0 is always kept, only the columns after it get a leading comma.
        if (!valores.isEmpty()) {
            colunas += u',';
            marcas += u',';
        }
        colunas += m_campos[i];
        marcas += u'?';
        valores << m_valores[i];
    }
    // A record with no columns gives "Insert Into T() Values ()".
    if (m_campos.isEmpty())
        return ComandoSql(colunas + QStringLiteral(") Values ()"));
    return ComandoSql(colunas + QStringLiteral(") Values (") + marcas + u')', valores);
}

ComandoSql RegistroSql::comandoAlteracao(const QString& tabela, const ComandoSql& condicao) const
{
    QString modelo = QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET ");
    // Unlike an insert, every column is set, including those whose value is NULL.
    for (qsizetype i = 0; i < m_campos.size(); ++i)
        modelo += (i ? QStringLiteral(",") : QString()) + m_campos[i] + QStringLiteral(" = ?");
    ComandoSql c(modelo, m_valores);
    // An empty condition adds no Where clause.
    if (!condicao.vazio())
        c += ComandoSql(QStringLiteral(" Where ")) + condicao;
    return c;
}
