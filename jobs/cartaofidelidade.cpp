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
