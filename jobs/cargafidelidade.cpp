// CargaFidelidade and CargaFidelidadeParcial: loyalty customers from a
// partner's card file, one customer per line. The customer is found by the
// card the partner gave, then by the CPF; it is updated or created, and a
// customer created here, or adopted through its CPF, gets a card of the
// scheme. The partial layout carries only card, name, CPF and class.

#include "db/chaves.h"
#include "db/conexao.h"
#include "db/dialeto.h"
#include "db/erro.h"
#include "db/estado.h"
#include "db/registros.h"
#include "db/sql.h"
#include "jobs/campos.h"
#include "jobs/cartaofidelidade.h"
#include "jobs/execucao.h"
#include "jobs/importacao.h"
#include "jobs/logocorrencia.h"
#include "jobs/registrocliente.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <memory>

namespace {

enum class LayoutFidelidade { Completo, Parcial };

enum CampoFidelidade {
    Cartao = 0, Nome, Cpf, Classe, Endereco, Bairro, Cidade, Uf, Cep, DddTelefone, Telefone, DddFax, Fax, Email, Sexo,
    Nascimento
};

// The sequence that marks the partner's long card numbers, whose last 19
// characters are the card.
const QString MarcaCartaoLongo = QStringLiteral("0627814");

// A card of the scheme takes characters 7 to 16 of the partner's digits as
// its control part: with fewer there is no control part of its own.
constexpr qsizetype DigitosMinimosCartao = 16;
const QString TextoCartaoCurto = QStringLiteral("Número do cartão com menos de 16 dígitos");

// What one line carries once read, whichever the layout.
struct DadosFidelidade {
    QString cartao;     // the card digits
    QString nome;       // folded
    QString cpf;        // eleven or more digits, or eleven zeros
    QString cpfFormatado;
    QString classe;     // trimmed and upper-cased
    QString endereco;
    QString bairro;
    QString cidade;
    QString uf;
    QString cep;
    QString dddTelefone;
    QString telefone;
    QString dddFax;
    QString fax;
    QString email;
    qint64 sexo = 1;
    ValorSql nascimento = ValorSql::nulo(); // null when the field is no date
};

// A first field the job takes as a card number: an optional sign, digits
// and at most one decimal comma or dot. Anything else (letters, an empty
// field) marks a line that is not a customer, skipped without a word.
bool LeComoNumero(const QString& campo)
{
    static const QRegularExpression numero(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    return numero.match(campo.trimmed()).hasMatch();
}

bool TemDigitoNaoZero(const QString& digitos)
{
    for (const QChar c : digitos)
        if (c != u'0')
            return true;
    return false;
}

QString DigitosCartao(const QString& campo)
{
    const QString cartao = campo.contains(MarcaCartaoLongo) ? campo.right(19) : campo;
    return ExtraiDigitos(cartao.trimmed());
}

// Nine digits, a hyphen and two digits; longer numbers keep every digit
// before the hyphen.
QString FormatarCpf(const QString& digitos)
{
    return digitos.left(digitos.size() - 2) + u'-' + digitos.right(2);
}

class CargaFidelidade final : public TrabalhoImportacao {
public:
    explicit CargaFidelidade(LayoutFidelidade layout) : m_layout(layout) {}

    void executar(const OpcoesImportacao& opcoes, EstadoExecucao& estado, PainelImportacao& painel) override
    {
        ExecucaoImportacao::Configuracao cfg;
        cfg.arquivoLog = ArquivosLog::Fidelidade;
        cfg.gravarArquivoLog = true;
        cfg.progresso = ProgressoExecucao::PorLinha;
        cfg.limpeza = LimpezaLinha::AparaRemoveEspacosDuplos;
        cfg.linhasAgrupadas = true;
        // Nothing of an over-long line was kept, its card included; a line
        // refused for what a field holds still names its card.
        cfg.aoLinhaRecusada = [this](LinhaEntrada& linha, const QString& motivo) {
            return ocorrencia(linha, linha.campos.isEmpty() ? QString() : DigitosCartao(linha.campos[Cartao]), motivo);
        };
        cfg.aoLerAdiante = [this](const QList<LinhaEntrada>& linhas) { lerAdiante(linhas); };
        cfg.lerAdianteNaTransacao = true;
        ExecucaoImportacao execucao(opcoes, estado, painel, cfg);
        m_execucao = &execucao;
        m_validarCartao = opcoes.validarCartaoExiste;
        execucao.executar([this](LinhaEntrada& linha) { return processar(linha); });
        m_execucao = nullptr;
    }

private:
    int camposMinimos() const { return m_layout == LayoutFidelidade::Completo ? 16 : 4; }
    QString nomeRotina() const
    {
        return m_layout == LayoutFidelidade::Completo ? QStringLiteral("CargaFidelidade")
                                                      : QStringLiteral("CargaFidelidadeParcial");
    }

    bool ocorrencia(const LinhaEntrada& linha, const QString& cartao, const QString& texto)
    {
        const QString linhaLog = QString::number(linha.numero).rightJustified(5, u'0') + u'\t' + CampoLog(cartao) + u'\t'
            + CampoLog(texto) + u'\t' + CampoLog(QFileInfo(linha.arquivo).fileName());
        return GravaLogFidelidade(linhaLog, m_execucao->estado());
    }

    DadosFidelidade ler(const QStringList& campos) const
    {
        DadosFidelidade d;
        d.cartao = DigitosCartao(campos[Cartao]);
        d.nome = RetiraCaracteresEspeciais(campos[Nome].trimmed());
        QString cpf = ExtraiDigitos(campos[Cpf]);
        d.classe = campos[Classe].trimmed().toUpper();
        if (m_layout == LayoutFidelidade::Completo) {
            d.endereco = campos[Endereco];
            d.bairro = campos[Bairro];
            d.cidade = campos[Cidade];
            d.uf = campos[Uf];
            d.cep = ExtraiDigitos(campos[Cep]).trimmed();
            d.dddTelefone = campos[DddTelefone].trimmed();
            d.telefone = campos[Telefone];
            d.dddFax = campos[DddFax].trimmed();
            d.fax = campos[Fax];
            d.email = campos[Email].trimmed();
            d.sexo = campos[Sexo].trimmed() == u"F" ? 0 : 1;
            // Written as a person writes it: 30/11/92 is a date too.
            d.nascimento = ValorSql::data(LerDataAnoCurto(campos[Nascimento].trimmed()));
        } else {
            d.bairro = QStringLiteral("CENTRO");
            d.cidade = QStringLiteral("FLORIANÓPOLIS");
            d.uf = QStringLiteral("SC");
            d.cep = QStringLiteral("88000-000");
            d.dddTelefone = QStringLiteral("48");
            d.dddFax = QStringLiteral("48");
        }
        d.cpf = cpf.isEmpty() ? QStringLiteral("00000000000") : cpf.rightJustified(11, u'0');
        d.cpfFormatado = FormatarCpf(d.cpf);
        return d;
    }

    // The class whose description is the field (its code as the value);
    // without one, "A" is the first class and anything else the second. An
    // empty field is not looked up, so it cannot match a class left without
    // a description. A failed look-up stays failed: the customer would be
    // written with the class of "not found".
    static ResultadoBusca codigoClasse(const QString& classe)
    {
        qint64 codigo = 0;
        if (!classe.isEmpty()) {
            const ResultadoBusca r = SelecionaValor(
                QStringLiteral("EST_PROD_PRECO_DESC_CLAS_CLIENTE"), QStringLiteral("CD_PRECO_CLAS_CLIENTE"),
                Global().Conexao.dialeto().textoIgual(QStringLiteral("DS_PRECO_CLAS_CLIENTE"), ValorSql::texto(classe)));
            if (r.falhou())
                return r;
            codigo = r.inteiro();
        }
        if (codigo == 0)
            codigo = classe == u"A" ? 1 : 2;
        return ResultadoBusca::achado(codigo);
    }

    static ResultadoBusca codigoCidade(const DadosFidelidade& d)
    {
        const Dialeto& dialeto = Global().Conexao.dialeto();
        return SelecionaValor(
            QStringLiteral("GLB_CID"), QStringLiteral("CD_CID"),
            dialeto.textoIgual(QStringLiteral("DS_CID"), ValorSql::texto(d.cidade)) + ComandoSql(QStringLiteral(" AND "))
                + dialeto.textoIgual(QStringLiteral("UF"), ValorSql::texto(d.uf)));
    }

    // What the group holds for its commit is written first when some of it
    // is one of these customers' rows or cards, which a look-up of them
    // would read.
    bool gravarRetidosDe(std::initializer_list<qint64> clientes)
    {
        for (const qint64 c : clientes) {
            const RegistroSql chave = RegistroSql().inteiro(QStringLiteral("CD_CLI"), c);
            if (c != 0 && (m_execucao->retem(QStringLiteral("RC_CLI"), chave) || m_execucao->retem(QStringLiteral("RC_CLI_FIDELI_CARTAO"), chave)))
                return m_execucao->gravarRetidos();
        }
        return true;
    }

    // Whether the update, and the card of customer `comCartao` (0: none),
    // fit their columns, checked as the statements of their own would
    // check them.
    bool cabe(const RegistroSql& alteracao, qint64 comCartao, const DadosFidelidade& d, const ValorSql& dataHoje) const
    {
        const ErroPendente pendente = Err();
        RegistroSql copia = alteracao;
        bool ok = Global().Conexao.ajustarAoTipo(QStringLiteral("RC_CLI"), copia);
        if (ok && comCartao != 0 && TemDigitoNaoZero(d.cartao)) {
            RegistroSql cartao = RegistroCartaoFidelidade(comCartao, CartaoFidelidadeDeDigitos(d.cartao), dataHoje);
            ok = AjustarParaInserir(QStringLiteral("RC_CLI_FIDELI_CARTAO"), cartao);
        }
        Err() = pendente;
        return ok;
    }

    // A column of the customer's, trimmed (empty when there is none); false
    // when the look-up failed, with the failure pending for the run.
    static bool textoColuna(const QString& tabela, const QString& coluna, qint64 cliente, QString& texto)
    {
        const ResultadoBusca r = SelecionaValor(tabela, coluna, ComandoSql(QStringLiteral("CD_CLI = ?"), {ValorSql::inteiro(cliente)}));
        if (r.falhou())
            return FalhaNaConsulta(r);
        texto = r.achou() ? r.valor().toString().trimmed() : QString();
        return true;
    }

    // The 35 columns of the full update. The partial layout carries no
    // address, contact, sex or birth date: its update keeps what the
    // customer has stored there and writes only the name, CPF, class, card
    // and the load's own marks. A placeholder never overwrites what is
    // stored: an empty name, the CPF of eleven zeros (empty, short or
    // failing its check) and a birth date that is no date leave their
    // columns out of the update.
    RegistroSql registroAlteracao(const DadosFidelidade& d, qint64 cidade, qint64 classe, const ValorSql& hoje) const
    {
        const bool completo = m_layout == LayoutFidelidade::Completo;
        RegistroSql r;
        if (!d.nome.trimmed().isEmpty())
            r.texto(QStringLiteral("RZ_CLI"), d.nome).texto(QStringLiteral("NM_FANT"), d.nome);
        if (TemDigitoNaoZero(d.cpf))
            r.texto(QStringLiteral("CGC_CPF"), d.cpf);
        r.inteiro(QStringLiteral("PESSOA"), 0)
            .literal(QStringLiteral("INSC_MUNI"), QStringLiteral("'ISENTO'"))
            .inteiro(QStringLiteral("CD_FUN"), 0);
        if (completo)
            r.inteiro(QStringLiteral("CD_CID"), cidade)
                .texto(QStringLiteral("CEP"), d.cep)
                .texto(QStringLiteral("DDD_TEL"), d.dddTelefone)
                .texto(QStringLiteral("TEL"), d.telefone)
                .texto(QStringLiteral("DDD_FAX"), d.dddFax)
                .texto(QStringLiteral("FAX"), d.fax)
                .texto(QStringLiteral("EMAIL"), d.email);
        r.valorColuna(QStringLiteral("DT_ULT_ALT"), hoje);
        if (completo)
            r.texto(QStringLiteral("EMAIL_COB"), d.email)
                .texto(QStringLiteral("DDD_TEL_COB"), d.dddTelefone)
                .texto(QStringLiteral("TEL_COB"), d.telefone)
                .texto(QStringLiteral("DDD_FAX_COB"), d.dddFax)
                .texto(QStringLiteral("FAX_COB"), d.fax)
                .literal(QStringLiteral("RAMAL_COB"), QStringLiteral("''"))
                .texto(QStringLiteral("END_COB"), d.endereco)
                .texto(QStringLiteral("BAIRRO_COB"), d.bairro)
                .inteiro(QStringLiteral("CD_CID_COB"), cidade)
                .texto(QStringLiteral("CEP_COB"), d.cep);
        r.inteiro(QStringLiteral("CD_TP_CLI"), 2)
            .inteiro(QStringLiteral("STS_CLI"), 0)
            .inteiro(QStringLiteral("CD_USU"), Global().CodigoUsuario)
            .inteiro(QStringLiteral("CD_PRECO_CLAS_CLIENTE"), classe)
            .texto(QStringLiteral("NR_CARTAO_ANTIGO"), d.cartao);
        if (completo) {
            r.texto(QStringLiteral("END_CLI"), d.endereco)
                .texto(QStringLiteral("BAIRRO"), d.bairro)
                .inteiro(QStringLiteral("SEXO_CLI"), d.sexo);
            if (d.nascimento.tipo() != ValorSql::Tipo::Nulo)
                r.valorColuna(QStringLiteral("DT_NASC"), d.nascimento).valorColuna(QStringLiteral("DATA_NASC"), d.nascimento);
        }
        r.inteiro(QStringLiteral("FLAG_CLIENTE_CREDIARIO"), 1);
        return r;
    }

    // The 58 columns of a new customer; Inserir leaves the empty ones to
    // the table's defaults.
    static RegistroSql registroInsercao(const DadosFidelidade& d, qint64 codigo, qint64 cidade, qint64 classe,
                                        const ValorSql& hoje)
    {
        DadosClienteNovo c;
        c.codigo = codigo;
        c.nome = d.nome;
        c.cpf = d.cpf;
        c.cidade = ValorSql::inteiro(cidade);
        c.cep = c.cepCobranca = d.cep;
        c.dddTelefone = c.dddTelefoneCobranca = d.dddTelefone;
        c.telefone = c.telefoneCobranca = d.telefone;
        c.dddFax = c.dddFaxCobranca = d.dddFax;
        c.fax = c.faxCobranca = d.fax;
        c.email = c.emailCobranca = d.email;
        c.endereco = c.enderecoCobranca = d.endereco;
        c.bairro = c.bairroCobranca = d.bairro;
        c.regiao = 1;
        c.especie = 0;
        c.classePreco = classe;
        c.cartaoAntigo = d.cartao;
        c.sexo = d.sexo;
        c.nascimento = d.nascimento;
        c.clienteCrediario = 1;
        c.hoje = hoje;
        c.usuario = Global().CodigoUsuario;
        return RegistroClienteNovo(c);
    }

    // Today as the server has it, bound as a date where it reads as one.
    static bool hoje(ValorSql& valor)
    {
        QVariant data;
        bool ok = true;
        const QString literal = DataBanco(&data, false, &ok);
        if (!ok)
            return false;
        const QDate d = data.toDate();
        valor = d.isValid() ? ValorSql::data(d).comLiteral(literal) : ValorSql::literal(literal);
        return true;
    }

    // What a group's lines look up, read for all of them at once before
    // they run: the classes, the cities, today's date, the customers of
    // the cards and of the CPFs. A line that writes a customer takes that
    // customer's cards and CPFs, and its own, out of what was read, so the
    // later lines read them again (a customer it creates is put back as
    // the database will have it); a line run again reads everything.
    //
    // With the group's writes held for its commit, the lock on new
    // customers is taken first, in the group's transaction: no other
    // importer can then create a customer until the group commits, so a
    // card or CPF found on nobody stays so for the group's lines, and a
    // line trusts that "not found" instead of asking again.
    void lerAdiante(const QList<LinhaEntrada>& linhas)
    {
        esquecerAdiante();
        if (!linhas.isEmpty())
            m_ultimaLinhaVista = linhas.first().numero - 1;
        QStringList cartoes, classes, cidades, cpfs;
        // The lines with a card, read once for both passes below.
        QList<DadosFidelidade> comCartao;
        for (const LinhaEntrada& l : linhas) {
            if (!l.recusa.isEmpty() || l.campos.size() < camposMinimos() || !LeComoNumero(l.campos[Cartao]))
                continue;
            const DadosFidelidade d = ler(l.campos);
            if (d.cartao.size() < DigitosMinimosCartao)
                continue;
            comCartao << d;
            cartoes << d.cartao;
            if (!d.classe.isEmpty() && !classes.contains(d.classe))
                classes << d.classe;
            const QString cidade = d.cidade + u'\n' + d.uf;
            if (!cidades.contains(cidade))
                cidades << cidade;
            if (TemDigitoNaoZero(d.cpf) && ValidaCgcCpf(d.cpfFormatado, true) && !cpfs.contains(d.cpf))
                cpfs << d.cpf;
        }
        if (cartoes.isEmpty())
            return;
        const ErroPendente pendente = Err();
        // Otherwise only customers found are kept: "not found" is said by
        // each line's own look-up, made after it holds the lock on new
        // customers, so that another importer creating the same person is
        // seen.
        const bool sobTrava = !m_validarCartao && m_execucao->adiaGravacoes() && Global().Conexao.emTransacao()
            && ReservarClientesNovos();
        if (sobTrava)
            m_confirmacoesAdiante = m_execucao->confirmacoes();
        Err() = pendente;
        m_temHoje = hoje(m_hoje);
        m_cartoes.buscar(cartoes, OrdemBuscaCartao::AtualPrimeiro, sobTrava);
        const Dialeto& dialeto = Global().Conexao.dialeto();
        QList<QList<QVariantList>> r;
        QList<ComandoSql> condicoes;
        for (const QString& c : std::as_const(classes))
            condicoes << dialeto.textoIgual(QStringLiteral("DS_PRECO_CLAS_CLIENTE"), ValorSql::texto(c));
        if (!condicoes.isEmpty()
            && ConsultarVarias(QStringLiteral("EST_PROD_PRECO_DESC_CLAS_CLIENTE"), QStringLiteral("CD_PRECO_CLAS_CLIENTE"), condicoes, r))
            for (qsizetype i = 0; i < classes.size(); ++i)
                m_classes.insert(classes[i], r[i].isEmpty() ? 0 : qint64(ValorNumerico(r[i].first().value(0))));
        condicoes.clear();
        for (const QString& c : std::as_const(cidades)) {
            const qsizetype quebra = c.indexOf(u'\n');
            condicoes << dialeto.textoIgual(QStringLiteral("DS_CID"), ValorSql::texto(c.left(quebra))) + ComandoSql(QStringLiteral(" AND "))
                    + dialeto.textoIgual(QStringLiteral("UF"), ValorSql::texto(c.mid(quebra + 1)));
        }
        if (ConsultarVarias(QStringLiteral("GLB_CID"), QStringLiteral("CD_CID"), condicoes, r))
            for (qsizetype i = 0; i < cidades.size(); ++i)
                m_cidades.insert(cidades[i], r[i].isEmpty() ? 0 : qint64(ValorNumerico(r[i].first().value(0))));
        condicoes.clear();
        for (const QString& c : std::as_const(cpfs))
            condicoes << ComandoSql(QStringLiteral("CGC_CPF = ?"), {ValorSql::texto(c)});
        QList<qint64> sos;         // the only customer of a CPF: its cards are what a line looks up next
        QList<QString> antigos;
        if (!condicoes.isEmpty()
            && ConsultarVarias(QStringLiteral("RC_CLI"), QStringLiteral("CD_CLI, RZ_CLI, NR_CARTAO_ANTIGO"), condicoes, r, true))
            for (qsizetype i = 0; i < cpfs.size(); ++i) {
                if (!r[i].isEmpty() || sobTrava)
                    m_cpfs.insert(cpfs[i], r[i]);
                if (r[i].size() == 1) {
                    const qint64 c = qint64(ValorNumerico(r[i].first().value(0)));
                    const QVariant antigo = r[i].first().value(2);
                    if (c > 0 && !sos.contains(c)) {
                        sos << c;
                        antigos << (EhNulo(antigo) ? QString() : antigo.toString().trimmed());
                    }
                }
            }
        condicoes.clear();
        for (const qint64 c : std::as_const(sos))
            condicoes << ComandoSql(QStringLiteral("CD_CLI = ?"), {ValorSql::inteiro(c)});
        if (!condicoes.isEmpty() && ConsultarVarias(QStringLiteral("RC_CLI_FIDELI_CARTAO"), QStringLiteral("NR_CARTAO"), condicoes, r))
            for (qsizetype i = 0; i < sos.size(); ++i) {
                const QVariant atual = r[i].isEmpty() ? QVariant() : r[i].first().value(0);
                m_cartoesDoCliente.insert(sos[i], {EhNulo(atual) ? QString() : atual.toString().trimmed(), antigos[i]});
            }
        // A card's customer whose line names the CPF of another who has
        // no card: the occurrence names both, the card's customer by its
        // name. Only those lines' customers are read.
        QList<qint64> nomeados;
        bool algumNovo = false;
        for (const DadosFidelidade& d : std::as_const(comCartao)) {
            if (!m_cartoes.conhece(d.cartao, OrdemBuscaCartao::AtualPrimeiro)) {
                algumNovo = true;
                continue;
            }
            const qint64 cartao = m_cartoes.cliente(d.cartao, OrdemBuscaCartao::AtualPrimeiro).inteiro();
            if (cartao == 0) {
                algumNovo = true;
                continue;
            }
            const auto doCpf = m_cpfs.constFind(d.cpf);
            if (doCpf == m_cpfs.cend() || doCpf->size() != 1)
                continue;
            const qint64 outro = qint64(ValorNumerico(doCpf->first().value(0)));
            const auto cartoesDoOutro = m_cartoesDoCliente.constFind(outro);
            if (outro > 0 && outro != cartao && cartoesDoOutro != m_cartoesDoCliente.cend() && cartoesDoOutro->first.isEmpty()
                && cartoesDoOutro->second.isEmpty() && !nomeados.contains(cartao))
                nomeados << cartao;
        }
        // The customer code alone is no index's first column: joined to
        // one list, the server reads the table once for the group, not
        // once a customer.
        if (!nomeados.isEmpty()
            && ConsultarPorCodigos(QStringLiteral("R.RZ_CLI"), QStringLiteral("CD_CLI"), nomeados,
                                   QStringLiteral("RC_CLI R ON R.CD_CLI = CAST(K.CD_CLI AS INT)"), r))
            for (qsizetype i = 0; i < nomeados.size(); ++i) {
                const QVariant nome = r[i].isEmpty() ? QVariant() : r[i].first().value(0);
                m_nomes.insert(nomeados[i], EhNulo(nome) ? QString() : nome.toString().trimmed());
            }
        // The customer codes of the group's new customers go on from one
        // maximum, read here under the lock while the group holds no new
        // customer the maximum would miss. A failure leaves it to the
        // first new customer's line, which asks and meets it itself.
        if (sobTrava && algumNovo && !m_execucao->retem(QStringLiteral("RC_CLI"), RegistroSql())) {
            bool ok = true;
            const QString proximo = ProximaChave(QStringLiteral("RC_CLI"), QStringLiteral("CD_CLI"),
                                                 QStringLiteral("CD_EMP = ") + QString::number(Global().CodigoEmpresa), &ok);
            if (ok)
                m_proximoCliente = qint64(ValorNumerico(proximo));
        }
        Err() = pendente;
    }

    // On SQLite nothing is read ahead, but the group's transaction holds
    // the database's write lock from its first statement: no other
    // importer can change a class or a city until the group commits. The
    // answers of the group's first line that asks are kept for its later
    // lines, as a server's read-ahead keeps them for the group (each line
    // asked for its class, city and today again: a third of the statements
    // of a line whose customer exists). A commit, or a line run again,
    // forgets them.
    void lembrarNoGrupo()
    {
        if (Global().Conexao.dialeto().servidorRemoto())
            return;
        const bool naTransacao = Global().Conexao.emTransacao();
        if (m_lembrar && (!naTransacao || m_confirmacoesLembradas != m_execucao->confirmacoes()))
            esquecerAdiante();
        m_lembrar = naTransacao;
        m_confirmacoesLembradas = m_execucao->confirmacoes();
    }

    void esquecerAdiante()
    {
        m_lembrar = false;
        m_confirmacoesAdiante = -1;
        m_proximoCliente = 0;
        m_cartoes.esquecer();
        m_classes.clear();
        m_cidades.clear();
        m_cpfs.clear();
        m_cartoesDoCliente.clear();
        m_nomes.clear();
        m_temHoje = false;
    }

    // A line is about to write customer `cliente` with this card and CPF.
    void esquecerCliente(qint64 cliente, const DadosFidelidade& d)
    {
        m_cartoes.esquecer(d.cartao);
        m_cartoes.esquecer(CartaoFidelidadeDeDigitos(d.cartao).numero);
        m_cartoes.esquecerCliente(cliente);
        m_cartoesDoCliente.remove(cliente);
        m_nomes.remove(cliente);
        m_cpfs.remove(d.cpf);
        m_cpfs.removeIf([cliente](const QHash<QString, QList<QVariantList>>::iterator& it) {
            for (const QVariantList& l : it.value())
                if (qint64(ValorNumerico(l.value(0))) == cliente)
                    return true;
            return false;
        });
    }

    bool processar(LinhaEntrada& linha)
    {
        // A line run again, or one after the commit that ended the lock
        // the group's "not found" was read under, asks for itself.
        if (linha.numero <= m_ultimaLinhaVista
            || (m_confirmacoesAdiante >= 0 && m_confirmacoesAdiante != m_execucao->confirmacoes()))
            esquecerAdiante();
        m_ultimaLinhaVista = linha.numero;
        lembrarNoGrupo();
        const QStringList& campos = linha.campos;
        if (!LeComoNumero(campos[Cartao])) {
            RegistrarDesfecho(Desfecho::LinhaIgnorada);
            return true;
        }
        if (campos.size() < camposMinimos()) {
            Err().definir(9, nomeRotina(),
                          QStringLiteral("Subscrito fora do intervalo: a linha %1 de %2 tem %3 campos e o layout pede %4.")
                              .arg(linha.numero)
                              .arg(QFileInfo(linha.arquivo).fileName())
                              .arg(campos.size())
                              .arg(camposMinimos()));
            return false;
        }

        DadosFidelidade d = ler(campos);
        // Fewer digits cannot make a card of the scheme: every such line
        // would get the same short number, and its customer another's card.
        if (d.cartao.size() < DigitosMinimosCartao)
            return ocorrencia(linha, d.cartao, TextoCartaoCurto);
        const ResultadoBusca buscaClasse = m_classes.contains(d.classe)
            ? ResultadoBusca::achado(m_classes.value(d.classe) != 0 ? m_classes.value(d.classe) : d.classe == u"A" ? 1 : 2)
            : codigoClasse(d.classe);
        if (buscaClasse.falhou())
            return FalhaNaConsulta(buscaClasse);
        const qint64 classe = buscaClasse.inteiro();
        if (m_lembrar)
            m_classes.insert(d.classe, classe);
        if (!ValidaCgcCpf(d.cpfFormatado, true)) {
            d.cpf = QStringLiteral("00000000000");
            d.cpfFormatado = FormatarCpf(d.cpf);
        }

        if (!m_validarCartao && !ReservarClientesNovos())
            return false;
        // What the group holds for its commit is written before a look-up
        // it can change (a customer's CPF, old card number or name, a card).
        if (!m_cartoes.conhece(d.cartao, OrdemBuscaCartao::AtualPrimeiro) && !m_execucao->gravarRetidos())
            return false;
        const ResultadoBusca buscaCartao = m_cartoes.cliente(d.cartao, OrdemBuscaCartao::AtualPrimeiro);
        if (buscaCartao.falhou())
            return FalhaNaConsulta(buscaCartao);
        const qint64 clienteCartao = buscaCartao.inteiro();
        if (m_validarCartao && clienteCartao == 0)
            return ocorrencia(linha, d.cartao, QStringLiteral("Cartão fidelidade não encontrado no gestão"));

        qint64 clienteCpf = 0;
        QString nomeClienteCpf;
        if (TemDigitoNaoZero(d.cpf)) {
            Registros& rs = Global().RsConsulta;
            ResultadoBusca buscaCpf = ResultadoBusca::naoAchado();
            if (const auto lido = m_cpfs.constFind(d.cpf); lido != m_cpfs.cend()) {
                rs.definir({QStringLiteral("CD_CLI"), QStringLiteral("RZ_CLI"), QStringLiteral("NR_CARTAO_ANTIGO")}, *lido);
                if (!lido->isEmpty())
                    buscaCpf = ResultadoBusca::achado();
            } else {
                if (!m_execucao->gravarRetidos())
                    return false;
                buscaCpf = SelecionarLinhas(rs, QStringLiteral("RC_CLI"), QStringLiteral("CD_CLI, RZ_CLI"),
                                            ComandoSql(QStringLiteral("CGC_CPF = ?"), {ValorSql::texto(d.cpf)}), QString());
            }
            if (buscaCpf.falhou())
                return FalhaNaConsulta(buscaCpf);
            if (buscaCpf.achou()) {
                if (rs.contagem() > 1) {
                    if (clienteCartao != 0)
                        return ocorrencia(linha, d.cartao,
                                          QString::number(rs.contagem()) + QStringLiteral(" Clientes encontrados com o CPF: ")
                                              + d.cpfFormatado + QStringLiteral(" no gestão"));
                    return ocorrencia(linha, d.cartao,
                                      QStringLiteral("Cartão não encontrado e CPF encontrado para mais de um cliente no gestão"));
                }
                clienteCpf = qint64(ValorNumerico(rs.campo(QStringLiteral("CD_CLI"))));
                const QVariant nome = rs.campo(QStringLiteral("RZ_CLI"));
                nomeClienteCpf = EhNulo(nome) ? QString() : nome.toString();
            }
        }

        bool gravarCartao = false;
        qint64 cliente = clienteCartao;
        if (clienteCpf > 0 && clienteCpf != clienteCartao) {
            QString cartaoNovo;
            QString cartaoAntigo;
            if (const auto lido = m_cartoesDoCliente.constFind(clienteCpf); lido != m_cartoesDoCliente.cend()) {
                cartaoNovo = lido->first;
                cartaoAntigo = lido->second;
            } else if (!gravarRetidosDe({clienteCpf, clienteCartao})
                       || !textoColuna(QStringLiteral("RC_CLI_FIDELI_CARTAO"), QStringLiteral("NR_CARTAO"), clienteCpf, cartaoNovo)
                       || !textoColuna(QStringLiteral("RC_CLI"), QStringLiteral("NR_CARTAO_ANTIGO"), clienteCpf, cartaoAntigo)) {
                return false;
            }
            const QString inicio = QStringLiteral("CPF ") + d.cpfFormatado
                + QStringLiteral(" encontrado para o cliente de código-nome: ") + QString::number(clienteCpf) + u'-'
                + nomeClienteCpf;
            if (!cartaoNovo.isEmpty() || !cartaoAntigo.isEmpty())
                return ocorrencia(linha, d.cartao,
                                  inicio + QStringLiteral(" cujo cartão é diferente do arquivo. Cartão antigo: ") + cartaoAntigo
                                      + QStringLiteral(". Cartão novo: ") + cartaoNovo);
            if (clienteCartao != 0) {
                QString nomeClienteCartao;
                if (const auto lido = m_nomes.constFind(clienteCartao); lido != m_nomes.cend())
                    nomeClienteCartao = *lido;
                else if (!gravarRetidosDe({clienteCartao}) || !textoColuna(QStringLiteral("RC_CLI"), QStringLiteral("RZ_CLI"), clienteCartao, nomeClienteCartao))
                    return false;
                return ocorrencia(linha, d.cartao,
                                  inicio + QStringLiteral(" e cartão vínculado ao cliente de código-nome: ")
                                      + QString::number(clienteCartao) + u'-' + nomeClienteCartao);
            }
            cliente = clienteCpf;
            gravarCartao = true;
        }

        const QString chaveCidade = d.cidade + u'\n' + d.uf;
        const ResultadoBusca buscaCidade =
            m_cidades.contains(chaveCidade) ? ResultadoBusca::achado(m_cidades.value(chaveCidade)) : codigoCidade(d);
        if (buscaCidade.falhou())
            return FalhaNaConsulta(buscaCidade);
        const qint64 cidade = buscaCidade.inteiro();
        if (m_lembrar)
            m_cidades.insert(chaveCidade, cidade);
        if (cidade == 0)
            return ocorrencia(linha, d.cartao, QStringLiteral("Cidade não encontrada no cadastro"));

        ValorSql dataHoje = m_hoje;
        if (!m_temHoje) {
            if (!hoje(dataHoje))
                return false;
            if (m_lembrar) {
                m_hoje = dataHoje;
                m_temHoje = true;
            }
        }

        bool resultado = false;
        std::unique_ptr<Transacao> transacao;
        const Desfecho feito = cliente != 0 ? Desfecho::ClienteAtualizado : Desfecho::ClienteCriado;
        if (cliente != 0) {
            esquecerCliente(cliente, d);
            const RegistroSql alteracao = registroAlteracao(d, cidade, classe, dataHoje);
            // Held for the group's commit, the update (and the card of a
            // customer adopted through its CPF) stand or fall with the
            // group, which a refusal runs again writing at once. A value
            // one of them cannot hold is met at once instead, as before.
            if (m_execucao->adiaGravacoes() && cabe(alteracao, gravarCartao ? cliente : 0, d, dataHoje)) {
                if (!m_execucao->alterarNoGrupo(QStringLiteral("RC_CLI"), alteracao,
                                                RegistroSql().inteiro(QStringLiteral("CD_EMP"), 1).inteiro(QStringLiteral("CD_CLI"), cliente))
                    || (gravarCartao && TemDigitoNaoZero(d.cartao)
                        && !m_execucao->inserirNoGrupo(QStringLiteral("RC_CLI_FIDELI_CARTAO"),
                                                       RegistroCartaoFidelidade(cliente, CartaoFidelidadeDeDigitos(d.cartao), dataHoje))))
                    return false;
                RegistrarDesfecho(feito);
                return true;
            }
            // A single statement that fails leaves nothing behind: only an
            // update followed by the card needs a way back.
            if (gravarCartao) {
                transacao = std::make_unique<Transacao>(Global().Conexao);
                if (!transacao->iniciada())
                    return false;
            }
            resultado = Alterar(QStringLiteral("RC_CLI"), alteracao,
                                ComandoSql(QStringLiteral("CD_EMP = 1 AND CD_CLI=?"), {ValorSql::inteiro(cliente)}));
            if (gravarCartao)
                gravarCartao = resultado;
            if (!resultado && !ocorrencia(linha, d.cartao, QStringLiteral("Erro ao alterar o cliente")))
                return false;
        } else if (m_confirmacoesAdiante >= 0 && m_execucao->adiaGravacoes()) {
            return criarNoGrupo(linha, d, cidade, classe, dataHoje);
        } else {
            m_proximoCliente = 0;
            bool ok = true;
            // Reserved until the line's (or the group's) transaction ends.
            const QString proximo = ProximaChave(QStringLiteral("RC_CLI"), QStringLiteral("CD_CLI"),
                                                 QStringLiteral("CD_EMP = ") + QString::number(Global().CodigoEmpresa), &ok);
            if (!ok)
                return false;
            cliente = qint64(ValorNumerico(proximo));
            esquecerCliente(cliente, d);
            transacao = std::make_unique<Transacao>(Global().Conexao);
            if (!transacao->iniciada())
                return false;
            resultado = Inserir(QStringLiteral("RC_CLI"), registroInsercao(d, cliente, cidade, classe, dataHoje));
            gravarCartao = resultado;
            if (!resultado && !ocorrencia(linha, d.cartao, QStringLiteral("Erro ao gravar o cliente")))
                return false;
        }

        if (gravarCartao && TemDigitoNaoZero(d.cartao)) {
            const CartaoFidelidade novo = CartaoFidelidadeDeDigitos(d.cartao);
            const RegistroSql registroCartao = RegistroCartaoFidelidade(cliente, novo, dataHoje);
            if (transacao ? Inserir(QStringLiteral("RC_CLI_FIDELI_CARTAO"), registroCartao)
                          : m_execucao->inserirNoGrupo(QStringLiteral("RC_CLI_FIDELI_CARTAO"), registroCartao)) {
                RegistrarDesfecho(feito);
                return !transacao || transacao->confirmar();
            }
            if (!ocorrencia(linha, novo.numero, QStringLiteral("Erro ao gravar o novo numero do cartão do cliente")))
                return false;
            return !transacao || transacao->desfazer();
        }
        // An update alone has no savepoint of its own (see above).
        if (!resultado)
            return !transacao || transacao->desfazer();
        RegistrarDesfecho(feito);
        return !transacao || transacao->confirmar();
    }

    // A new customer and its card, held for the group's commit under the
    // lock the read-ahead took: they stand or fall with the group, which
    // a refusal runs again writing each row at once. The customer codes go
    // on from the maximum read once in the group, as a line at a time
    // would take them; the later lines see the customer's card and CPF as
    // the database will have them.
    bool criarNoGrupo(const LinhaEntrada& linha, const DadosFidelidade& d, qint64 cidade, qint64 classe, const ValorSql& dataHoje)
    {
        if (m_proximoCliente == 0) {
            // Rows held without a code counted for them would be missed
            // by the maximum.
            if (!m_execucao->gravarRetidos())
                return false;
            bool ok = true;
            const QString proximo = ProximaChave(QStringLiteral("RC_CLI"), QStringLiteral("CD_CLI"),
                                                 QStringLiteral("CD_EMP = ") + QString::number(Global().CodigoEmpresa), &ok);
            if (!ok)
                return false;
            m_proximoCliente = qint64(ValorNumerico(proximo));
        }
        const qint64 cliente = m_proximoCliente;
        esquecerCliente(cliente, d);
        RegistroSql registroCliente = registroInsercao(d, cliente, cidade, classe, dataHoje);
        // Both rows are checked against their columns before either is
        // held, so a card no column can take leaves no customer behind,
        // as the savepoint of a line at a time does.
        if (!AjustarParaInserir(QStringLiteral("RC_CLI"), registroCliente))
            return ocorrencia(linha, d.cartao, QStringLiteral("Erro ao gravar o cliente"));
        const bool comCartao = TemDigitoNaoZero(d.cartao);
        const CartaoFidelidade novo = CartaoFidelidadeDeDigitos(d.cartao);
        RegistroSql registroCartao = RegistroCartaoFidelidade(cliente, novo, dataHoje);
        if (comCartao && !AjustarParaInserir(QStringLiteral("RC_CLI_FIDELI_CARTAO"), registroCartao))
            return ocorrencia(linha, novo.numero, QStringLiteral("Erro ao gravar o novo numero do cartão do cliente"));
        if (!m_execucao->inserirNoGrupo(QStringLiteral("RC_CLI"), registroCliente)
            || (comCartao && !m_execucao->inserirNoGrupo(QStringLiteral("RC_CLI_FIDELI_CARTAO"), registroCartao)))
            return false;
        ++m_proximoCliente;
        m_cartoes.guardar(d.cartao, cliente);
        if (TemDigitoNaoZero(d.cpf))
            m_cpfs.insert(d.cpf, {QVariantList{cliente, d.nome, d.cartao}});
        m_cartoesDoCliente.insert(cliente, {comCartao ? novo.numero : QString(), d.cartao});
        RegistrarDesfecho(Desfecho::ClienteCriado);
        return true;
    }

    LayoutFidelidade m_layout;
    qint64 m_confirmacoesAdiante = -1; // the commits made when the read-ahead took the lock (-1: not taken)
    qint64 m_proximoCliente = 0;       // the next customer code in the group (0: read the maximum)
    CartoesConhecidos m_cartoes;
    QHash<QString, qint64> m_classes; // description -> code (0: none with it)
    QHash<QString, qint64> m_cidades; // name + "\n" + state -> code (0: not found)
    QHash<QString, QList<QVariantList>> m_cpfs; // CPF -> the customers holding it (CD_CLI, RZ_CLI, NR_CARTAO_ANTIGO)
    // The only customer of a CPF read ahead -> its current card (the first
    // row) and its old number, trimmed, as a line's own look-ups give them.
    QHash<qint64, QPair<QString, QString>> m_cartoesDoCliente;
    QHash<qint64, QString> m_nomes; // a card's customer -> its name (RZ_CLI), trimmed, as read ahead
    ValorSql m_hoje;
    bool m_temHoje = false;
    bool m_lembrar = false;              // SQLite: classes, cities and today are kept for the group's later lines
    qint64 m_confirmacoesLembradas = -1; // the commits made when they began to be kept
    qint64 m_ultimaLinhaVista = 0;
    ExecucaoImportacao* m_execucao = nullptr;
    bool m_validarCartao = false;
};

} // namespace

std::unique_ptr<TrabalhoImportacao> CriarCargaFidelidade()
{
    return std::make_unique<CargaFidelidade>(LayoutFidelidade::Completo);
}

std::unique_ptr<TrabalhoImportacao> CriarCargaFidelidadeParcial()
{
    return std::make_unique<CargaFidelidade>(LayoutFidelidade::Parcial);
}
