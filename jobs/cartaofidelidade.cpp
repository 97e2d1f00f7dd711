#include "jobs/cartaofidelidade.h"

#include "db/estado.h"
#include "db/registros.h"
#include "db/sql.h"
#include "jobs/campos.h"

CartaoFidelidade MontarCartaoFidelidade(const QString& controle, const QString& sufixo)
{
    const QString base = PrefixoCartaoFidelidade + controle + sufixo;
    bool ok = true;
    const quint8 digito = CalculaDigitoCartao(base, &ok);
    return {base + QString::number(digito), controle};
}

CartaoFidelidade CartaoFidelidadeDeDigitos(const QString& digitos)
{
    return MontarCartaoFidelidade(digitos.mid(6, 10), digitos.mid(16, 2));
}

RegistroSql RegistroCartaoFidelidade(qint64 cliente, const CartaoFidelidade& cartao, const ValorSql& hoje)
{
    RegistroSql r;
    r.inteiro(QStringLiteral("CD_EMP"), 1)
        .inteiro(QStringLiteral("CD_CLI"), cliente)
        .valorColuna(QStringLiteral("DT_CAD"), hoje)
        .inteiro(QStringLiteral("CD_USU"), Global().CodigoUsuario)
        .texto(QStringLiteral("NR_CARTAO"), cartao.numero);
    // Digits only by construction, so written as they are: the number the
    // partner's card carries, leading zeros included.
    if (!cartao.controle.isEmpty() && ExtraiDigitos(cartao.controle) == cartao.controle)
        r.literal(QStringLiteral("NR_CONTROLE_CARTAO"), cartao.controle);
    else
        r.literal(QStringLiteral("NR_CONTROLE_CARTAO"), QString());
    return r;
}

namespace {
// A customer code of 0 (a row that names nobody) is no customer.
ResultadoBusca clientePor(const QString& tabela, const QString& coluna, const QString& digitos)
{
    const ResultadoBusca r = SelecionaValor(tabela, QStringLiteral("CD_CLI"),
                                            ComandoSql(coluna + QStringLiteral(" = ?"), {ValorSql::texto(digitos)}));
    if (r.falhou() || r.inteiro() != 0)
        return r;
    return ResultadoBusca::naoAchado();
}
}

ResultadoBusca ClientePorCartao(const QString& digitosCartao, OrdemBuscaCartao ordem)
{
    if (digitosCartao.isEmpty())
        return ResultadoBusca::naoAchado();
    const QString antigo[] = {QStringLiteral("RC_CLI"), QStringLiteral("NR_CARTAO_ANTIGO")};
    const QString atual[] = {QStringLiteral("RC_CLI_FIDELI_CARTAO"), QStringLiteral("NR_CARTAO")};
    const QString* primeiro = ordem == OrdemBuscaCartao::AntigoPrimeiro ? antigo : atual;
    const QString* segundo = ordem == OrdemBuscaCartao::AntigoPrimeiro ? atual : antigo;
    // A failure of the first look-up is not "not found": the second would
    // answer for a card whose owner the first could not read.
    if (const ResultadoBusca r = clientePor(primeiro[0], primeiro[1], digitosCartao); r.falhou() || r.achou())
        return r;
    return clientePor(segundo[0], segundo[1], digitosCartao);
}

namespace {

// The first row each number gets from `tabela` (the row its own look-up
// would have read first), by number; false when a statement failed. The
// numbers are digits, so a stored value that the server found equal to one
// differs from it at most by blanks at its end (SQL Server ignores them).
bool primeirasLinhas(const QString& tabela, const QString& coluna, const QStringList& digitos, QHash<QString, QVariant>& saida,
                     bool& incerto)
{
    constexpr qsizetype PorComando = 1000;
    for (qsizetype i = 0; i < digitos.size(); i += PorComando) {
        const QStringList parte = digitos.mid(i, PorComando);
        QList<ValorSql> valores;
        for (const QString& d : parte)
            valores << ValorSql::texto(d);
        QStringList marcas;
        for (qsizetype j = 0; j < parte.size(); ++j)
            marcas << QStringLiteral("?");
        Registros rs;
        if (!ConsultarSql(ComandoSql(QStringLiteral("SELECT T.%1, T.CD_CLI FROM %2 T WHERE T.%1 IN (%3)").arg(coluna, tabela, marcas.join(u',')),
                                     valores),
                          rs))
            return false;
        // A server answers with its columns even without rows.
        if (rs.quantidadeCampos() < 2)
            return false;
        for (; !rs.eof(); rs.proximo()) {
            QString numero = rs.campo(0).toString();
            while (numero.endsWith(u' '))
                numero.chop(1);
            // A row the server found equal to a number in some other way:
            // which number it answered is not known for sure.
            if (!parte.contains(numero))
                incerto = true;
            if (!saida.contains(numero))
                saida.insert(numero, rs.campo(1));
        }
    }
    return true;
}

} // namespace

void CartoesConhecidos::buscar(const QStringList& digitos, OrdemBuscaCartao ordem, bool naoAchados)
{
    esquecer();
    m_ordem = ordem;
    QStringList numeros;
    for (const QString& d : digitos)
        if (!d.isEmpty() && !numeros.contains(d))
            numeros << d;
    if (numeros.isEmpty())
        return;
    const QString antigo[] = {QStringLiteral("RC_CLI"), QStringLiteral("NR_CARTAO_ANTIGO")};
    const QString atual[] = {QStringLiteral("RC_CLI_FIDELI_CARTAO"), QStringLiteral("NR_CARTAO")};
    const QString* primeiro = ordem == OrdemBuscaCartao::AntigoPrimeiro ? antigo : atual;
    const QString* segundo = ordem == OrdemBuscaCartao::AntigoPrimeiro ? atual : antigo;
    // A failure here is only no answer known: each line then asks itself,
    // and meets the failure as its own.
    const ErroPendente pendente = Err();
    QHash<QString, QVariant> primeiros;
    QHash<QString, QVariant> segundos;
    bool incerto = false;
    const bool primeiroOk = primeirasLinhas(primeiro[0], primeiro[1], numeros, primeiros, incerto);
    const bool segundoOk = primeiroOk && primeirasLinhas(segundo[0], segundo[1], numeros, segundos, incerto);
    Err() = pendente;
    if (!primeiroOk)
        return;
    // "Not found" is kept only when both statements answered and every row
    // they sent is one of the numbers asked: IN (...) finds exactly the
    // rows "=" finds for each of them.
    const bool negativos = naoAchados && segundoOk && !incerto;
    for (const QString& n : std::as_const(numeros)) {
        // As ClientePorCartao: a row of the first table that names nobody
        // (0 or null) sends it to the second.
        if (const qint64 c = qint64(ValorNumerico(primeiros.value(n))); c != 0)
            m_clientes.insert(n, c);
        else if (segundoOk && (!primeiros.contains(n) || !incerto)) {
            const qint64 c2 = qint64(ValorNumerico(segundos.value(n)));
            if (c2 != 0 || negativos)
                m_clientes.insert(n, c2);
        }
    }
}

ResultadoBusca CartoesConhecidos::cliente(const QString& digitos, OrdemBuscaCartao ordem) const
{
    if (digitos.isEmpty())
        return ResultadoBusca::naoAchado();
    if (ordem == m_ordem) {
        if (const auto it = m_clientes.constFind(digitos); it != m_clientes.cend())
            return *it != 0 ? ResultadoBusca::achado(*it) : ResultadoBusca::naoAchado();
    }
    return ClientePorCartao(digitos, ordem);
}

void CartoesConhecidos::buscarComControles(const QStringList& digitos, const QList<qint64>& controles)
{
    esquecer();
    m_ordem = OrdemBuscaCartao::AntigoPrimeiro;
    QStringList numeros;
    for (const QString& d : digitos)
        if (!d.isEmpty() && !numeros.contains(d))
            numeros << d;
    QList<qint64> codigos;
    for (const qint64 c : controles)
        if (!codigos.contains(c))
            codigos << c;
    // Each number goes in two lists and each control number in one: at most
    // 1,800 parameters (SQL Server takes 2,100) and 600 values in a list.
    constexpr qsizetype PorComando = 600;
    const ErroPendente pendente = Err();
    for (qsizetype i = 0; i < qMax(numeros.size(), codigos.size()); i += PorComando) {
        const QStringList parte = numeros.mid(i, PorComando);
        const QList<qint64> parteControles = codigos.mid(i, PorComando);
        // Branch 0: old numbers; 1: current cards; 2: control numbers. The
        // control number travels in a column of its own, as the number it is.
        ComandoSql c;
        const auto ramo = [&c](int n, const QString& tabela, const QString& coluna, const QList<ValorSql>& valores,
                               bool controle) {
            QStringList marcas;
            for (qsizetype j = 0; j < valores.size(); ++j)
                marcas << QStringLiteral("?");
            c += ComandoSql(QStringLiteral("%1SELECT %2 AS KIVO_N, %3 AS NUMERO, %4 AS CONTROLE, T.CD_CLI FROM %5 T WHERE T.%6 IN (%7)")
                                .arg(c.literal().isEmpty() ? QString() : QStringLiteral(" UNION ALL "))
                                .arg(n)
                                .arg(controle ? QStringLiteral("NULL") : QStringLiteral("T.") + coluna,
                                     controle ? QStringLiteral("T.") + coluna : QStringLiteral("CAST(NULL AS BIGINT)"), tabela, coluna,
                                     marcas.join(u',')),
                            valores);
        };
        if (!parte.isEmpty()) {
            QList<ValorSql> valores;
            for (const QString& d : parte)
                valores << ValorSql::texto(d);
            ramo(0, QStringLiteral("RC_CLI"), QStringLiteral("NR_CARTAO_ANTIGO"), valores, false);
            ramo(1, QStringLiteral("RC_CLI_FIDELI_CARTAO"), QStringLiteral("NR_CARTAO"), valores, false);
        }
        if (!parteControles.isEmpty()) {
            QList<ValorSql> valores;
            for (const qint64 n : parteControles)
                valores << ValorSql::inteiro(n);
            ramo(2, QStringLiteral("RC_CLI_FIDELI_CARTAO"), QStringLiteral("NR_CONTROLE_CARTAO"), valores, true);
        }
        Registros rs;
        // A failure here is only no answer known: each line then asks
        // itself, and meets the failure as its own.
        const bool ok = ConsultarSql(c, rs) && rs.quantidadeCampos() >= 4
            && rs.nomesCampos().value(0).compare(QStringLiteral("KIVO_N"), Qt::CaseInsensitive) == 0;
        Err() = pendente;
        if (!ok)
            continue;
        QHash<QString, QVariant> antigos;
        QHash<QString, QVariant> atuais;
        bool incerto = false;
        for (const QVariantList& l : rs.linhas()) {
            const int n = int(ValorNumerico(l.value(0)));
            if (n == 2) {
                bool inteiro = false;
                const qint64 controle = l.value(2).toLongLong(&inteiro);
                // Only an answer that names one of the numbers asked is
                // kept; a number whose answer cannot be placed stays unknown.
                if (inteiro && parteControles.contains(controle) && !m_controles.contains(controle))
                    m_controles.insert(controle, l.value(3));
                continue;
            }
            // The numbers are digits, so a stored value that the server
            // found equal to one differs from it at most by blanks at its
            // end (SQL Server ignores them).
            QString numero = l.value(1).toString();
            while (numero.endsWith(u' '))
                numero.chop(1);
            if (!parte.contains(numero))
                incerto = true;
            QHash<QString, QVariant>& saida = n == 0 ? antigos : atuais;
            if (!saida.contains(numero))
                saida.insert(numero, l.value(3));
        }
        for (const qint64 controle : parteControles)
            if (!m_controles.contains(controle))
                m_controles.insert(controle, QVariant());
        for (const QString& d : parte) {
            // As ClientePorCartao: a row of the first table that names
            // nobody (0 or null) sends it to the second; "not found" only
            // when every row is known to answer a number asked.
            if (const qint64 c1 = qint64(ValorNumerico(antigos.value(d))); c1 != 0)
                m_clientes.insert(d, c1);
            else if (!antigos.contains(d) || !incerto) {
                const qint64 c2 = qint64(ValorNumerico(atuais.value(d)));
                if (c2 != 0 || !incerto)
                    m_clientes.insert(d, c2);
            }
        }
    }
}

ResultadoBusca CartoesConhecidos::clientePorControle(qint64 controle, bool& conhecido) const
{
    const auto it = m_controles.constFind(controle);
    conhecido = it != m_controles.cend();
    if (!conhecido || EhNulo(*it))
        return ResultadoBusca::naoAchado();
    return ResultadoBusca::achado(*it);
}

void CartoesConhecidos::esquecer()
{
    m_clientes.clear();
    m_controles.clear();
}

void CartoesConhecidos::esquecer(const QString& digitos)
{
    m_clientes.remove(digitos);
}

void CartoesConhecidos::esquecerCliente(qint64 cliente)
{
    m_clientes.removeIf([cliente](const QHash<QString, qint64>::iterator& it) { return it.value() == cliente; });
}
