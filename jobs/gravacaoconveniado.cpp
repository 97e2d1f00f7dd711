#include "jobs/gravacaoconveniado.h"
#include "jobs/desfechos.h"

#include "db/chaves.h"
#include "db/conexao.h"
#include "db/erro.h"
#include "db/estado.h"
#include "db/registros.h"
#include "db/sql.h"
#include "jobs/campos.h"
#include "jobs/cartaofidelidade.h"
#include "jobs/execucao.h"
#include "jobs/registrocliente.h"

namespace {

const QString TabelaVinculo = QStringLiteral("RC_CLI_CONV_RC_CLI");

bool temValor(const QString& digitos)
{
    for (QChar c : digitos)
        if (c != u'0')
            return true;
    return false;
}

// The card digits a customer brought from the partner, when they have a value.
QString cartaoAntigo(const LinhaConveniado& l)
{
    return temValor(l.registro.cartao) ? l.registro.cartao : QString();
}

// The link row, the same eleven columns for an insert and an update. An
// update leaves out the registration and the sale plan a line did not give:
// an empty field never replaces what is stored.
RegistroSql registroVinculo(const LinhaConveniado& l, double debito, double credito, bool atualizacao = false)
{
    RegistroSql r;
    r.inteiro(QStringLiteral("CD_EMP"), 1)
        .inteiro(QStringLiteral("CD_CONV"), l.convenio.codigo)
        .inteiro(QStringLiteral("CD_CLI"), l.cliente)
        .valorColuna(QStringLiteral("VLR_DEB"), ValorSql::numero(debito))
        .valorColuna(QStringLiteral("VLR_CRED"), ValorSql::numero(credito));
    if (!atualizacao || l.registro.matriculaInformada)
        r.texto(QStringLiteral("MATRICULA"), l.registro.matricula);
    r.inteiro(QStringLiteral("STS_CRED"), 0)
        .inteiro(QStringLiteral("STS_ATIVO"), 0)
        .inteiro(QStringLiteral("FLAG_CONVENIADO_DEMISSAO"), 0)
        .inteiro(QStringLiteral("CD_USU_ALT"), Global().CodigoUsuario);
    if (!atualizacao || l.registro.planoInformado)
        r.inteiro(QStringLiteral("CD_PLANO_VENDA"), l.registro.planoVenda);
    return r;
}

// The columns of `registro` that `chave` does not name: a held change
// sets only what is not its key.
RegistroSql semColunas(const RegistroSql& registro, const RegistroSql& chave)
{
    RegistroSql r;
    for (qsizetype i = 0; i < registro.tamanho(); ++i)
        if (!chave.campos().contains(registro.campos()[i]))
            r.valorColuna(registro.campos()[i], registro.valores()[i]);
    return r;
}

// A row no later line reads back: with the group's commit when grouped.
bool inserirLinha(const LinhaConveniado& l, const QString& tabela, const RegistroSql& registro)
{
    return l.execucao ? l.execucao->inserirNoGrupo(tabela, registro) : Inserir(tabela, registro);
}

QString proximaChave(const LinhaConveniado& l, const QString& tabela, const QString& coluna, const QString& condicao, bool* ok)
{
    return l.chaves ? l.chaves->proxima(tabela, coluna, condicao, ok) : ProximaChave(tabela, coluna, condicao, ok);
}

ComandoSql condicaoCliente(qint64 cliente)
{
    return ComandoSql(QStringLiteral("CD_EMP = 1 AND CD_CLI = ?"), {ValorSql::inteiro(cliente)});
}

QString textoCodigo(qint64 n)
{
    return QString::number(n);
}

} // namespace

QString ChavesDoGrupo::proxima(const QString& tabela, const QString& coluna, const QString& condicao, bool* ok)
{
    const qint64 geracao = m_geracao ? m_geracao() : -1;
    if (geracao != m_geracaoLida) {
        m_ultimas.clear();
        m_geracaoLida = geracao;
    }
    const QString chave = tabela + u'.' + coluna + u'\n' + condicao;
    if (const auto it = m_ultimas.find(chave); it != m_ultimas.end()) {
        if (ok)
            *ok = true;
        return QString::number(++*it);
    }
    bool lido = true;
    const QString proximo = ProximaChave(tabela, coluna, condicao, &lido);
    if (ok)
        *ok = lido;
    // Counted only while the transaction that took the lock is open.
    if (lido && geracao >= 0)
        m_ultimas.insert(chave, qint64(ValorNumerico(proximo)));
    return proximo;
}

void ChavesDoGrupo::devolver(const QString& tabela, qint64 chave)
{
    for (auto it = m_ultimas.begin(); it != m_ultimas.end(); ++it)
        if (it.key().startsWith(tabela + u'.') && it.value() == chave)
            --it.value();
}

QString TabelasVinculoCliente()
{
    return QStringLiteral("RC_CLI R INNER JOIN RC_CLI_CONV_RC_CLI C ON R.CD_EMP = C.CD_EMP AND R.CD_CLI = C.CD_CLI");
}

QString CamposVinculoCliente()
{
    const Dialeto& d = Global().Conexao.dialeto();
    return QStringLiteral("C.CD_CONV, ") + d.isNull(QStringLiteral("C.VLR_DEB"), QStringLiteral("0")) + QStringLiteral(" AS VLR_DEB, ")
        + QStringLiteral("C.VLR_CRED, ") + d.isNull(QStringLiteral("C.STS_CRED"), QStringLiteral("0"))
        + QStringLiteral(" AS STS_CRED, C.CD_USU_ALT");
}

ComandoSql CondicaoVinculoCliente(qint64 cliente)
{
    return ComandoSql(QStringLiteral("C.CD_EMP = 1 AND C.CD_CLI = ?"), {ValorSql::inteiro(cliente)});
}

VinculoCliente VinculoDeLinha(const QVariantList& linha)
{
    VinculoCliente v;
    v.convenio = qint64(ValorNumerico(linha.value(0)));
    v.debito = ValorNumerico(linha.value(1));
    // A null limit is kept apart as null: the credit UPDATE still writes
    // one.
    if (const QVariant c = linha.value(2); !EhNulo(c))
        v.creditoGuardado = ValorNumerico(c);
    v.situacao = qint64(ValorNumerico(linha.value(3)));
    if (const QVariant u = linha.value(4); !EhNulo(u))
        v.usuarioAlteracao = qint64(ValorNumerico(u));
    return v;
}

ComandoSql CondicaoVinculoNoConvenio(qint64 convenio, qint64 cliente)
{
    return ComandoSql(QStringLiteral("CD_EMP = ? AND CD_CONV = ? AND CD_CLI = ?"),
                      {ValorSql::inteiro(Global().CodigoEmpresa), ValorSql::inteiro(convenio), ValorSql::inteiro(cliente)});
}

ResultadoBusca LerVinculoCliente(qint64 cliente, VinculoCliente& v)
{
    Registros rs;
    v = VinculoCliente();
    const ResultadoBusca r = SelecionarLinhas(rs, TabelasVinculoCliente(), CamposVinculoCliente(), CondicaoVinculoCliente(cliente), QString());
    if (!r.achou())
        return r;
    v = VinculoDeLinha(rs.linhas().value(0));
    return r;
}

bool CorrigirConveniado(LinhaConveniado& l)
{
    const qint64 a = l.convenio.codigo;
    qint64 vinculado = l.vinculo.convenio;
    const qint64 situacao = l.vinculo.situacao;
    const QString cliente = textoCodigo(l.cliente);

    if (situacao == 1 && vinculado > 0 && vinculado != a) {
        // Dismissed elsewhere: free to move once no sale of the last 40 days
        // ties the member to the old agreement.
        bool comVenda = l.vendaRecenteLida == 1;
        if (l.vendaRecenteLida < 0) {
            const ComandoSql venda = ComandoSql(QStringLiteral("CD_CLI = ? AND DT_VD > "), {ValorSql::inteiro(l.cliente)})
                + ComandoSql(Global().Conexao.dialeto().dataMenosDias(40));
            // Read as "no sale" after a failure, a member who still buys on
            // the old agreement would be moved.
            const ResultadoBusca vendaRecente = SelecionaPrimeiroValor(QStringLiteral("RC_VD_CONV"), QStringLiteral("CD_EMP"), venda);
            if (vendaRecente.falhou())
                return FalhaNaConsulta(vendaRecente);
            comVenda = vendaRecente.achou();
        }
        if (comVenda) {
            l.definirOcorrencia(QStringLiteral("Cliente ") + cliente + QStringLiteral(" demitido do convênio ")
                                    + textoCodigo(vinculado) + QStringLiteral(", mas com venda em menos de 40 dias."),
                                FormaCnpj::DaLinha);
            return true;
        }
        vinculado = 0;
    } else if (situacao == 1 && vinculado == a && a > 0) {
        l.definirOcorrencia(QStringLiteral("Cliente ") + cliente + QStringLiteral(" demitido deste mesmo convênio ")
                                + textoCodigo(a) + QStringLiteral(". Faça a readimissão pelo site"),
                            FormaCnpj::DaLinha);
        return true;
    } else if (situacao == 0 && vinculado > 0 && vinculado != a) {
        l.definirOcorrencia(QStringLiteral("Cliente ") + cliente + QStringLiteral(" já vinculado ao convênio ")
                                + textoCodigo(vinculado) + u'.',
                            FormaCnpj::DaLinha);
        return true;
    }

    l.limite = l.registro.limite;
    if (!l.modoCartao && l.sobrepor && !(l.registro.limite > l.vinculo.credito()))
        l.limite = l.vinculo.credito();

    const ComandoSql condicaoVinculo = CondicaoVinculoNoConvenio(a, l.cliente);
    bool existe = l.vinculoNoConvenioLido == 1;
    if (l.vinculoNoConvenioLido < 0) {
        // Read as "no link" after a failure, a second link would be inserted.
        const ResultadoBusca vinculoAtual = SelecionaValor(TabelaVinculo, QStringLiteral("CD_CLI"), condicaoVinculo);
        if (vinculoAtual.falhou())
            return FalhaNaConsulta(vinculoAtual);
        existe = vinculoAtual.inteiro() == l.cliente;
    }
    const RegistroSql vinculo = registroVinculo(l, l.vinculo.debito, l.limite, existe);
    // What the line did not give (a short CPF that became the placeholder,
    // an empty sale plan, an empty card) keeps what the record holds.
    RegistroSql registroCliente;
    if (l.registro.cpfInformado())
        registroCliente.texto(QStringLiteral("CGC_CPF"), l.registro.cpf);
    registroCliente.inteiro(QStringLiteral("ESP_CLI"), 2)
        .inteiro(QStringLiteral("CD_PRECO_CLAS_CLIENTE"), l.convenio.classePreco)
        .inteiro(QStringLiteral("CD_REGI"), l.convenio.regiao);
    if (l.registro.planoInformado)
        registroCliente.inteiro(QStringLiteral("CD_PLANO_VENDA"), l.registro.planoVenda);
    if (l.layoutVirgula && !cartaoAntigo(l).isEmpty())
        registroCliente.texto(QStringLiteral("NR_CARTAO_ANTIGO"), cartaoAntigo(l));

    QString cartaoDoCliente;
    const bool lerCartao = l.convenio.produzCartao && a != vinculado;
    if (lerCartao && l.cartaoLido) {
        cartaoDoCliente = *l.cartaoLido;
    } else if (lerCartao) {
        const ResultadoBusca cartao = SelecionaValor(QStringLiteral("RC_CLI_FIDELI_CARTAO"), QStringLiteral("NR_CARTAO"),
                                                     condicaoCliente(l.cliente));
        if (cartao.falhou())
            return FalhaNaConsulta(cartao);
        cartaoDoCliente = cartao.valor().toString().trimmed();
    }

    // Grouped on a server: the link and the record wait for the group's
    // commit, with no savepoint of their own. A refusal there has the group
    // run again writing at once (the statements below), where the line meets it as alone.
    // Values a column cannot hold are checked first: both writes are held
    // or neither, so that a refused record never leaves its link behind.
    // The link's key is the one the credit limit's held change uses, so
    // that the two merge into one row of the group's UPDATE.
    if (l.execucao && l.execucao->adiaGravacoes()) {
        // On a server the date goes with the record's own change.
        RegistroSql clienteRetido = RegistroSql().valorColuna(QStringLiteral("DT_ULT_ALT"), l.hoje);
        for (qsizetype i = 0; i < registroCliente.tamanho(); ++i)
            clienteRetido.valorColuna(registroCliente.campos()[i], registroCliente.valores()[i]);
        RegistroSql vinculoAjustado = vinculo;
        RegistroSql clienteAjustado = clienteRetido;
        const ErroPendente antes = Err();
        if ((existe ? Global().Conexao.ajustarAoTipo(TabelaVinculo, vinculoAjustado)
                    : AjustarParaInserir(TabelaVinculo, vinculoAjustado))
            && Global().Conexao.ajustarAoTipo(QStringLiteral("RC_CLI"), clienteAjustado)) {
            const RegistroSql chaveVinculo = RegistroSql()
                                                 .inteiro(QStringLiteral("CD_EMP"), Global().CodigoEmpresa)
                                                 .inteiro(QStringLiteral("CD_CLI"), l.cliente)
                                                 .inteiro(QStringLiteral("CD_CONV"), a);
            const bool vinculoRetido = existe
                ? l.execucao->alterarNoGrupo(TabelaVinculo, semColunas(vinculo, chaveVinculo), chaveVinculo)
                : l.execucao->inserirNoGrupo(TabelaVinculo, vinculo);
            if (!vinculoRetido
                || !l.execucao->alterarNoGrupo(QStringLiteral("RC_CLI"), clienteRetido,
                                               RegistroSql()
                                                   .inteiro(QStringLiteral("CD_EMP"), 1)
                                                   .inteiro(QStringLiteral("CD_CLI"), l.cliente)))
                return false;
            if (lerCartao) {
                l.cartaoPedido = cartaoDoCliente;
                l.pedirCartao = true;
            }
            l.gravou = true;
            l.adiado = true;
            l.vinculoGravado = true;
            l.creditoGravado = l.limite;
            RegistrarDesfecho(Desfecho::ConveniadoCorrigido);
            return true;
        }
        Err() = antes;
    }

    Transacao t(Global().Conexao);
    if (!t.iniciada())
        return false;
    l.gravou = existe ? Alterar(TabelaVinculo, vinculo, condicaoVinculo) : Inserir(TabelaVinculo, vinculo);

    // Its failure does not undo the correction: the date only tells when
    // the record last changed.
    Alterar(QStringLiteral("RC_CLI"), RegistroSql().valorColuna(QStringLiteral("DT_ULT_ALT"), l.hoje), condicaoCliente(l.cliente));

    if (lerCartao) {
        l.cartaoPedido = cartaoDoCliente;
        l.pedirCartao = true;
    }

    if (!l.gravou) {
        l.definirOcorrencia(OcorrenciaGravacao::ErroVinculoCorrecao, FormaCnpj::DaLinha);
        return t.desfazer();
    }

    if (Alterar(QStringLiteral("RC_CLI"), registroCliente, condicaoCliente(l.cliente))) {
        l.vinculoGravado = true;
        l.creditoGravado = l.limite;
        RegistrarDesfecho(Desfecho::ConveniadoCorrigido);
        return t.confirmar();
    }
    // Rolled back: nothing of the line stays, so nothing may follow it.
    l.gravou = false;
    l.definirOcorrencia(OcorrenciaGravacao::ErroClienteCorrecao, FormaCnpj::DaLinha);
    return t.desfazer();
}

bool CriarConveniado(LinhaConveniado& l)
{
    EstadoGlobal& g = Global();
    const QString nome = RetiraCaracteresEspeciais(l.registro.nome);

    // Card mode finds members by their card only: a member created without
    // one could never be found again and would be created anew by every
    // later file.
    if (l.modoCartao && !temValor(l.registro.cartao)) {
        l.gravou = false;
        l.definirOcorrencia(OcorrenciaGravacao::CartaoNaoInformado, FormaCnpj::DaLinha);
        return true;
    }

    // Both keys stay reserved until the line's transaction ends (chaves.h).
    bool ok = true;
    const QString codigo = proximaChave(l, QStringLiteral("RC_CLI"), QStringLiteral("CD_CLI"),
                                        QStringLiteral("CD_EMP = ") + NumeroSql(qint64(g.CodigoEmpresa)), &ok);
    if (!ok)
        return false;
    l.cliente = qint64(ValorNumerico(codigo));

    // The card's control part is taken before the transaction, like the code.
    CartaoFidelidade cartao;
    if (l.modoCartao) {
        cartao = CartaoFidelidadeDeDigitos(l.registro.cartao);
    } else {
        const QString controle = proximaChave(l, QStringLiteral("RC_CLI_FIDELI_CARTAO"), QStringLiteral("NR_CONTROLE_CARTAO"),
                                              QString(), &ok);
        if (!ok)
            return false;
        cartao = MontarCartaoFidelidade(controle.rightJustified(10, u'0'), QStringLiteral("00"));
    }

    qint64 cidade = 0;
    // The "#" layout has no city: nothing to look up.
    if (!l.registro.cidade.isEmpty() || !l.registro.uf.isEmpty()) {
        const Dialeto& d = g.Conexao.dialeto();
        const ResultadoBusca busca = SelecionaValor(
            QStringLiteral("GLB_CID"), QStringLiteral("CD_CID"),
            d.textoIgual(QStringLiteral("DS_CID"), ValorSql::texto(l.registro.cidade)) + ComandoSql(QStringLiteral(" AND "))
                + d.textoIgual(QStringLiteral("UF"), ValorSql::texto(l.registro.uf)));
        if (busca.falhou())
            return FalhaNaConsulta(busca);
        cidade = busca.inteiro();
    }
    const ValorSql valorCidade = cidade != 0 ? ValorSql::inteiro(cidade) : ValorSql::numero(l.convenio.cidade);

    DadosClienteNovo novo;
    novo.codigo = l.cliente;
    novo.nome = nome;
    novo.cpf = l.registro.cpf;
    novo.cidade = valorCidade;
    novo.telefone = l.registro.telefone;
    novo.endereco = l.registro.endereco;
    novo.bairro = l.registro.bairro;
    novo.regiao = l.convenio.regiao;
    novo.limite = ValorSql::numero(l.registro.limite);
    novo.matricula = l.registro.matricula;
    novo.especie = 2;
    novo.classePreco = l.convenio.classePreco;
    novo.cartaoAntigo = cartaoAntigo(l);
    novo.planoVenda = l.registro.planoVenda;
    novo.hoje = l.hoje;
    novo.usuario = g.CodigoUsuario;
    const RegistroSql c = RegistroClienteNovo(novo);

    // Grouped on a server, registration mode: the three rows go with the
    // group's commit, where a refused one has the group run again writing
    // each row at once (below). A later line of the group that names this
    // member has them written first (ExecucaoImportacao::gravarRetidos).
    // Card mode finds members by their card, which would not be there yet.
    if (!l.modoCartao && l.execucao && l.execucao->adiaGravacoes()) {
        RegistroSql cliente = c;
        RegistroSql vinculo = registroVinculo(l, 0, l.registro.limite);
        RegistroSql registroCartao = RegistroCartaoFidelidade(l.cliente, cartao, l.hoje);
        const ErroPendente antes = Err();
        // A value no column can hold is met by the writes made at once.
        if (AjustarParaInserir(QStringLiteral("RC_CLI"), cliente) && AjustarParaInserir(TabelaVinculo, vinculo)
            && AjustarParaInserir(QStringLiteral("RC_CLI_FIDELI_CARTAO"), registroCartao)) {
            l.ocorrencia.clear();
            if (!l.execucao->inserirNoGrupo(QStringLiteral("RC_CLI"), cliente)
                || !l.execucao->inserirNoGrupo(TabelaVinculo, vinculo)
                || !l.execucao->inserirNoGrupo(QStringLiteral("RC_CLI_FIDELI_CARTAO"), registroCartao))
                return false;
            if (l.convenio.produzCartao) {
                l.pedirCartao = true;
                l.cartaoPedido = cartao.numero;
            }
            l.limite = 0;
            l.vinculoGravado = true;
            l.creditoGravado = l.registro.limite;
            l.adiado = true;
            RegistrarDesfecho(Desfecho::ConveniadoCriado);
            return true;
        }
        Err() = antes;
    }

    Transacao t(g.Conexao);
    if (!t.iniciada())
        return false;
    l.ocorrencia.clear();
    const bool clienteGravado = Inserir(QStringLiteral("RC_CLI"), c);
    bool vinculoGravado = false;
    bool cartaoGravado = false;
    if (clienteGravado)
        vinculoGravado = Inserir(TabelaVinculo, registroVinculo(l, 0, l.registro.limite));
    else
        l.definirOcorrencia(OcorrenciaGravacao::ErroCliente, FormaCnpj::DaLinha);
    if (vinculoGravado) {
        cartaoGravado = Inserir(QStringLiteral("RC_CLI_FIDELI_CARTAO"), RegistroCartaoFidelidade(l.cliente, cartao, l.hoje));
        if (l.convenio.produzCartao) {
            l.pedirCartao = true;
            l.cartaoPedido = cartao.numero;
        }
    } else if (l.ocorrencia.isEmpty()) {
        l.definirOcorrencia(OcorrenciaGravacao::ErroVinculo, FormaCnpj::Catorze);
    }
    l.limite = 0;
    if (clienteGravado && vinculoGravado && cartaoGravado) {
        l.vinculoGravado = true;
        l.creditoGravado = l.registro.limite;
        RegistrarDesfecho(Desfecho::ConveniadoCriado);
        return t.confirmar();
    }
    if (l.ocorrencia.isEmpty())
        l.definirOcorrencia(OcorrenciaGravacao::ErroCartao, FormaCnpj::Catorze);
    // Rolled back: the customer no longer exists, so no request and no
    // presence row may name it.
    l.gravou = false;
    l.pedirCartao = false;
    // Its keys were not used: the next new member takes them.
    if (l.chaves) {
        l.chaves->devolver(QStringLiteral("RC_CLI"), l.cliente);
        if (!l.modoCartao)
            l.chaves->devolver(QStringLiteral("RC_CLI_FIDELI_CARTAO"), qint64(ValorNumerico(cartao.controle)));
    }
    return t.desfazer();
}

void SolicitarCartao(LinhaConveniado& l)
{
    EstadoGlobal& g = Global();
    RegistroSql s;
    s.inteiro(QStringLiteral("CD_EMP"), g.CodigoEmpresa)
        .inteiro(QStringLiteral("CD_CLI"), l.cliente)
        .inteiro(QStringLiteral("CD_MOT"), 0)
        .valorColuna(QStringLiteral("DAT_SOLIC"), l.hoje)
        .valorColuna(QStringLiteral("DAT_PREV"), l.hoje)
        .inteiro(QStringLiteral("CD_USU"), g.CodigoUsuario)
        .texto(QStringLiteral("NR_CARTAO"), l.cartaoPedido)
        .inteiro(QStringLiteral("STS_SOLIC"), 0);
    l.gravou = inserirLinha(l, QStringLiteral("RC_CLI_FIDELI_CARTAO_SOLIC"), s);
    if (!l.gravou && l.ocorrencia.isEmpty())
        l.definirOcorrencia(OcorrenciaGravacao::ErroSolicitacao, FormaCnpj::Catorze);
}
