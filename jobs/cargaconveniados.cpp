// CargaConveniados: the members of purchase agreements. Each line names an
// agreement by its company's CNPJ and one member; the member's customer
// record, link and loyalty card are created or corrected, registration
// numbers another person holds go to the inconsistency grid, and with
// "Desativar" the members a file no longer lists are dismissed at its end.

#include "db/conexao.h"
#include "db/estado.h"
#include "db/registros.h"
#include "db/sql.h"
#include "jobs/buscaconveniado.h"
#include "jobs/campos.h"
#include "jobs/desativacao.h"
#include "jobs/execucao.h"
#include "jobs/gravacaoconveniado.h"
#include "jobs/importacao.h"
#include "jobs/layoutconveniado.h"
#include "jobs/logocorrencia.h"

#include <QFileInfo>
#include <memory>

namespace {

const QString ConvenioNaoEncontrado = QStringLiteral("    Convenio não encontrado.");
const QString CnpjNaoInformado = QStringLiteral("Não foi possivel encontrar os dados do convenio no arquivo.");
const QString ErroPresenca = QStringLiteral("   Erro ao gravar cliente na relação de existentes.");
const QString ColunasPresenca = QStringLiteral("CD_EMP INT, CD_CONV INT, CD_CLI INT");

// The CNPJ read as a number and written with at least 14 digits.
QString CnpjCatorze(const QString& digitos)
{
    qsizetype i = 0;
    while (i < digitos.size() - 1 && digitos[i] == u'0')
        ++i;
    return digitos.mid(i).rightJustified(14, u'0');
}

class CargaConveniados final : public TrabalhoImportacao {
public:
    void executar(const OpcoesImportacao& opcoes, EstadoExecucao& estado, PainelImportacao& painel) override
    {
        Global().CodigoEmpresa = 1;
        m_opcoes = &opcoes;
        m_layout = opcoes.importarCartaoTerceiros ? LayoutConveniado::Virgula : LayoutConveniado::Cerquilha;
        ExecucaoImportacao::Configuracao cfg;
        cfg.arquivoLog = ArquivosLog::Convenio;
        cfg.gravarArquivoLog = true;
        cfg.progresso = ProgressoExecucao::PorArquivo;
        cfg.limpeza = LimpezaLinha::Nenhuma;
        cfg.separador = SeparadorLayout(m_layout);
        cfg.linhasVaziasAoTrabalho = true;
        cfg.painelInconsistencia = true;
        cfg.aoLinhaRecusada = [this](LinhaEntrada& linha, const QString& motivo) {
            verLinha(linha);
            m_gravou = false;
            return gravarLog(linha, m_cnpjAnterior, motivo);
        };
        painel.limparGrade();
        ExecucaoImportacao execucao(opcoes, estado, painel, cfg);
        m_execucao = &execucao;
        execucao.aoIniciarArquivo([this](const QString&) { return iniciarArquivo(); });
        execucao.aoConcluirArquivo([this](const QString&) { return concluirArquivo(); });
        execucao.aoEncerrarExecucao([this](bool) { return encerrarExecucao(); });
        execucao.executar([this](LinhaEntrada& linha) { return processar(linha); });
        m_execucao = nullptr;
    }

private:
    bool iniciarArquivo()
    {
        m_convenio = DadosConvenio();
        m_convenio.classePreco = 0;
        m_convenio.regiao = 0;
        m_cnpjAnterior.clear();
        m_gravou = false;
        m_membroGravado = false;
        m_ultimaLinha = 0;
        m_retomado = false;
        bool ok = true;
        m_hoje = ValorSql::literal(DataBanco(nullptr, false, &ok));
        if (!ok)
            return false;
        if (!m_opcoes->desativar)
            return true;
        // A file whose deactivation did not run (refused, or a last line
        // that failed) leaves its presence table behind; its rows must not
        // spare anyone of this file's agreement.
        const Dialeto& d = Global().Conexao.dialeto();
        return ExecutarSql(ComandoSql(d.excluirTabelaTemporariaSeExistir(TabelaPresencaConveniados)))
            && ExecutarSql(ComandoSql(d.criarTabelaTemporaria(TabelaPresencaConveniados, ColunasPresenca)))
            // The deactivation looks every member of the agreement up in it.
            && ExecutarSql(ComandoSql(d.indexarTabelaTemporaria(TabelaPresencaConveniados, QStringLiteral("CD_CLI, CD_EMP, CD_CONV"))));
    }

    bool concluirArquivo()
    {
        if (!(m_opcoes->desativar && !m_cnpjAnterior.isEmpty() && m_gravou && m_membroGravado))
            return true;
        // A file resumed after an interruption did not list its first
        // members in this run's presence table: they would be dismissed.
        if (m_retomado)
            return true;
        return DesativarConveniadosAusentes(m_convenio.codigo, m_convenio.cidade) != ResultadoDesativacao::Falhou;
    }

    bool encerrarExecucao()
    {
        // Nothing of the run is left on the connection.
        if (!m_opcoes->desativar)
            return true;
        return ExecutarSql(ComandoSql(Global().Conexao.dialeto().excluirTabelaTemporariaSeExistir(TabelaPresencaConveniados)));
    }

    bool gravarLog(const LinhaEntrada& linha, const QString& cnpj, const QString& texto)
    {
        return GravaLogConvenio(CampoLog(cnpj) + u'\t' + QString::number(linha.numero) + u'\t' + CampoLog(texto) + u'\t'
                                    + CampoLog(QFileInfo(linha.arquivo).fileName()),
                                m_execucao->estado());
    }

    QString colunaCnpj(FormaCnpj forma, const QString& cnpjLinha) const
    {
        switch (forma) {
        case FormaCnpj::Anterior: return m_cnpjAnterior;
        case FormaCnpj::Catorze: return CnpjCatorze(cnpjLinha);
        default: return cnpjLinha;
        }
    }

    // Lines the frame skipped (a resumed import) never reach the job.
    void verLinha(const LinhaEntrada& linha)
    {
        // A line run again (a deadlock's victim, a reconnection) is not a gap.
        if (linha.numero > m_ultimaLinha + 1)
            m_retomado = true;
        m_ultimaLinha = linha.numero;
    }

    bool processar(LinhaEntrada& linha)
    {
        verLinha(linha);
        // A line that stops early never counts as written, whatever the
        // line before it did.
        m_gravou = false;
        RegistroConveniado registro;
        const QString invalida = LerRegistroConveniado(linha.campos, m_layout, registro);
        if (!invalida.isEmpty())
            return gravarLog(linha, m_cnpjAnterior, invalida);

        m_execucao->mostrarLinha(linha.numero);

        const QString cnpj = registro.cnpj;
        if (cnpj.isEmpty()) {
            m_cnpjAnterior = cnpj;
            return gravarLog(linha, cnpj, CnpjNaoInformado);
        }
        if (cnpj != m_cnpjAnterior) {
            DadosConvenio dados;
            if (!buscaDadosConvenio(cnpj, dados))
                return gravarLog(linha, CnpjCatorze(cnpj), ConvenioNaoEncontrado);
            m_convenio = dados;
        }
        m_cnpjAnterior = cnpj;

        LinhaConveniado l;
        l.registro = registro;
        l.convenio = m_convenio;
        l.modoCartao = m_opcoes->modoCartao;
        l.sobrepor = m_opcoes->sobrepor;
        l.layoutVirgula = m_layout == LayoutConveniado::Virgula;
        l.hoje = m_hoje;
        l.gravou = true;

        Registros conflitos;
        bool falhou = false;
        if (VerificarMatriculaExiste(m_convenio.codigo, registro.matricula, registro.nome, conflitos, &falhou)) {
            mostrarConflito(registro, conflitos);
            m_gravou = true;
            return true;
        }
        if (falhou)
            return false;

        l.cliente = BuscarCodigoCliente(l.modoCartao, m_convenio.codigo, registro.cartao, registro.matricula, registro.nome,
                                        registro.cpf);
        l.registro.cartao = ExtraiDigitos(registro.cartao);
        if (l.cliente > 0) {
            l.vinculo = LerVinculoCliente(l.cliente);
            l.limite = l.vinculo.credito;
        }

        if (m_opcoes->corrigirVinculo && l.cliente > 0) {
            if (!CorrigirConveniado(l))
                return false;
        }
        if (l.cliente == 0) {
            if (!CriarConveniado(l))
                return false;
        }
        if (!l.cartaoPedido.isEmpty() && l.pedirCartao && l.gravou)
            SolicitarCartao(l);

        if (m_opcoes->desativar && l.gravou)
            registrarPresenca(l);

        if (l.ocorrencia.isEmpty() && !l.gravou)
            l.definirOcorrencia(ErroPresenca, FormaCnpj::Catorze);
        m_gravou = l.gravou;
        if (!l.ocorrencia.isEmpty())
            return gravarLog(linha, colunaCnpj(l.formaCnpj, cnpj), l.ocorrencia);
        return true;
    }

    // The member stays out of the deactivation at the end of the file, and
    // its link keeps the larger of the credit limits.
    void registrarPresenca(LinhaConveniado& l)
    {
        if (l.registro.limite > l.limite)
            l.limite = l.registro.limite;
        const ValorSql cliente = ValorSql::inteiro(l.cliente);
        const ValorSql convenio = ValorSql::inteiro(m_convenio.codigo);
        Alterar(QStringLiteral("RC_CLI_CONV_RC_CLI"),
                RegistroSql()
                    .valorColuna(QStringLiteral("VLR_CRED"), ValorSql::numero(l.limite))
                    .inteiro(QStringLiteral("CD_USU_ALT"), Global().CodigoUsuario),
                ComandoSql(QStringLiteral("CD_EMP = 1 AND CD_CLI = ? AND CD_CONV = ?"), {cliente, convenio}));
        l.gravou = Inserir(Global().Conexao.dialeto().tabelaTemporaria(TabelaPresencaConveniados),
                           RegistroSql().inteiro(QStringLiteral("CD_EMP"), 1).valorColuna(QStringLiteral("CD_CONV"), convenio).valorColuna(QStringLiteral("CD_CLI"), cliente));
        if (l.gravou)
            m_membroGravado = true;
    }

    void mostrarConflito(const RegistroConveniado& registro, Registros& conflitos)
    {
        PainelImportacao& painel = m_execucao->painel();
        const bool listar = m_convenio.codigo > 0 && ValorNumerico(registro.matricula) > 0;
        for (conflitos.primeiro(); listar && !conflitos.eof(); conflitos.proximo())
            painel.adicionarLinhaGrade({QStringLiteral(" "), QStringLiteral("Existente no sistema"),
                                        conflitos.campo(QStringLiteral("MATRICULA")).toString(),
                                        QString::number(qint64(ValorNumerico(conflitos.campo(QStringLiteral("CD_CLI"))))),
                                        conflitos.campo(QStringLiteral("RZ_CLI")).toString()},
                                       CorLinhaGrade::Existente);
        painel.adicionarLinhaGrade({QStringLiteral(" "), QStringLiteral("Tentativa de importação"), registro.matricula,
                                    QString(), registro.nome},
                                   CorLinhaGrade::Tentativa);
    }

    const OpcoesImportacao* m_opcoes = nullptr;
    ExecucaoImportacao* m_execucao = nullptr;
    LayoutConveniado m_layout = LayoutConveniado::Cerquilha;
    DadosConvenio m_convenio;
    QString m_cnpjAnterior;
    bool m_gravou = false;
    bool m_membroGravado = false;
    qint64 m_ultimaLinha = 0;
    bool m_retomado = false;
    ValorSql m_hoje;
};

} // namespace

std::unique_ptr<TrabalhoImportacao> CriarCargaConveniados()
{
    return std::make_unique<CargaConveniados>();
}
