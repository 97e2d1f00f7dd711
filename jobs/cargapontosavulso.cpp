// CargaPontosAvulso: loyalty points credited to a card directly, one line
// per credit: card#control#points#date#reason#.

#include "db/erro.h"
#include "db/estado.h"
#include "db/registros.h"
#include "db/sql.h"
#include "jobs/campos.h"
#include "jobs/cartaofidelidade.h"
#include "jobs/execucao.h"
#include "jobs/importacao.h"
#include "jobs/logocorrencia.h"

#include <memory>

namespace {

enum CampoAvulso { Cartao = 0, Controle = 1, Pontos = 2, Data = 3, Motivo = 4 };
constexpr int CamposMinimos = 5;

class CargaPontosAvulso final : public TrabalhoImportacao {
public:
    void executar(const OpcoesImportacao& opcoes, EstadoExecucao& estado, PainelImportacao& painel) override
    {
        ExecucaoImportacao::Configuracao cfg;
        cfg.arquivoLog = ArquivosLog::PontosAvulso;
        cfg.progresso = ProgressoExecucao::PorLinha;
        cfg.limpeza = LimpezaLinha::AparaRemoveTabulacoes;
        cfg.linhasAgrupadas = true;
        cfg.aoLinhaRecusada = [this](LinhaEntrada& linha, const QString& motivo) { return ocorrencia(linha, motivo); };
        // Crediting points changes no card: the cards of a group's lines,
        // and their control numbers (asked by the lines whose card no one
        // holds), are looked up together.
        cfg.aoLerAdiante = [this](const QList<LinhaEntrada>& linhas) {
            QStringList cartoes;
            QList<qint64> controles;
            for (const LinhaEntrada& l : linhas) {
                if (!l.recusa.isEmpty() || l.campos.size() < CamposMinimos)
                    continue;
                cartoes << ExtraiDigitos(l.campos[Cartao]);
                if (const QString c = ExtraiDigitos(l.campos[Controle]); !c.isEmpty() && c.size() <= 18)
                    controles << c.toLongLong();
            }
            m_cartoes.buscarComControles(cartoes, controles);
        };
        ExecucaoImportacao execucao(opcoes, estado, painel, cfg);
        m_execucao = &execucao;
        execucao.executar([this](LinhaEntrada& linha) { return processar(linha); });
        m_execucao = nullptr;
    }

private:
    bool ocorrencia(const LinhaEntrada& linha, const QString& texto)
    {
        return GravaLogPontosAvulso(m_execucao->caminhoLog(), texto, linha.campos, m_execucao->estado());
    }

    // The customer that owns the card: old card number, current card number,
    // then control number; not found when none has it. A field without
    // digits is not looked up at all, so it can neither match an empty
    // stored number nor make the statement invalid.
    ResultadoBusca buscarCliente(const QString& cartao, const QString& controle) const
    {
        if (const ResultadoBusca r = m_cartoes.cliente(cartao); r.falhou() || r.achou())
            return r;
        if (controle.isEmpty())
            return ResultadoBusca::naoAchado();
        if (controle.size() <= 18) {
            bool conhecido = false;
            if (const ResultadoBusca r = m_cartoes.clientePorControle(controle.toLongLong(), conhecido); conhecido)
                return r;
        }
        // A control number too long for any whole number is still compared
        // as the number it writes.
        const ValorSql valor = controle.size() <= 18 ? ValorSql::inteiro(controle.toLongLong()).comLiteral(controle)
                                                     : ValorSql::literal(controle);
        return SelecionaValor(QStringLiteral("RC_CLI_FIDELI_CARTAO"), QStringLiteral("CD_CLI"),
                              ComandoSql(QStringLiteral("NR_CONTROLE_CARTAO = ?"), {valor}));
    }

    bool processar(LinhaEntrada& linha)
    {
        QStringList& campos = linha.campos;
        if (campos.size() < CamposMinimos)
            return ocorrencia(linha, QStringLiteral("Quantidade de Dados insuficiênte"));

        const QDate data = LerData(campos[Data]);
        if (!data.isValid())
            return ocorrencia(linha, QStringLiteral("Data inválida"));
        campos[Data] = data.toString(QStringLiteral("dd/MM/yyyy"));

        const ResultadoBusca busca = buscarCliente(ExtraiDigitos(campos[Cartao]), ExtraiDigitos(campos[Controle]));
        if (busca.falhou())
            return FalhaNaConsulta(busca);
        const qint64 cliente = busca.inteiro();
        if (cliente <= 0)
            return ocorrencia(linha, QStringLiteral("Cliente não encontrado"));

        // A quantity or reason too large for any number cannot be written:
        // the line is refused like an insert the database refuses, rather
        // than credited with 0, and the run goes on (stopping would have the
        // operator load the earlier lines twice).
        bool estouroPontos = false;
        bool estouroMotivo = false;
        const double pontos = ValorNumerico(campos[Pontos], &estouroPontos);
        const double motivo = ValorNumerico(campos[Motivo], &estouroMotivo);
        if (estouroPontos || estouroMotivo)
            return ocorrencia(linha, QStringLiteral("Erro ao inserir pontos. Erro: ") + QString::number(CodigoErro::Estouro)
                                         + QStringLiteral(" - Estouro de capacidade: ")
                                         + (estouroPontos ? campos[Pontos] : campos[Motivo]).trimmed());

        // A non-negative number goes with a blank in front, as the credits
        // have always been written.
        const ValorSql valorPontos = ValorSql::numero(pontos);
        RegistroSql credito;
        credito.inteiro(QStringLiteral("CD_EMP"), 1)
            .inteiro(QStringLiteral("CD_CLI"), cliente)
            .valorColuna(QStringLiteral("QTDE_PONTOS"),
                         pontos >= 0 ? valorPontos.comLiteral(u' ' + valorPontos.textoLiteral()) : valorPontos)
            .data(QStringLiteral("DT_CAD"), data)
            .inteiro(QStringLiteral("CD_USU"), Global().CodigoUsuario)
            .valorColuna(QStringLiteral("CD_MT_PONTO"), ValorSql::numero(motivo));
        if (!m_execucao->inserirNoGrupo(QStringLiteral("RC_CLI_FIDELI_PONTOS_CREDITO"), credito))
            return ocorrencia(linha, QStringLiteral("Erro ao inserir pontos. Erro: ") + QString::number(Err().numero)
                                         + QStringLiteral(" - ") + Err().descricao);
        RegistrarDesfecho(Desfecho::PontosLancados);
        return true;
    }

    ExecucaoImportacao* m_execucao = nullptr;
    CartoesConhecidos m_cartoes;
};

} // namespace

std::unique_ptr<TrabalhoImportacao> CriarCargaPontosAvulso()
{
    return std::make_unique<CargaPontosAvulso>();
}
