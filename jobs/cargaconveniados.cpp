// CargaConveniados: the members of purchase agreements. Each line names an
// agreement by its company's CNPJ and one member; the member's customer
// record, link and loyalty card are created or corrected, registration
// numbers another person holds go to the inconsistency grid, and with
// "Desativar" the members a file no longer lists are dismissed at its end.
//
// What a file carries from line to line (the last CNPJ read, whether the
// last line was written, the members the file listed) is kept beside the
// import journal, under the file's entry and in each line's transaction, so
// that a resumed file ends exactly as an uninterrupted one, its
// deactivation included.

#include "db/chaves.h"
#include "db/conexao.h"
#include "db/estado.h"
#include "db/operador.h"
#include "db/registros.h"
#include "db/sql.h"
#include "jobs/buscaconveniado.h"
#include "jobs/campos.h"
#include "jobs/cartaofidelidade.h"
#include "jobs/desativacao.h"
#include "jobs/diario.h"
#include "jobs/execucao.h"
#include "jobs/gravacaoconveniado.h"
#include "jobs/importacao.h"
#include "jobs/layoutconveniado.h"
#include "jobs/logocorrencia.h"
#include "jobs/matricula.h"

#include <QFileInfo>
#include <QMap>
#include <memory>
#include <optional>

namespace {

const QString ConvenioNaoEncontrado = QStringLiteral("    Convenio não encontrado.");
const QString CnpjNaoInformado = QStringLiteral("Não foi possivel encontrar os dados do convenio no arquivo.");

// The names of what a file carries, in the journal's context table.
const QString ContextoCnpj = QStringLiteral("CNPJ");     // the CNPJ of the last line that reached the agreement
const QString ContextoGravou = QStringLiteral("GRAVOU"); // "1" when the last line was written

// The CNPJ read as a number and written with at least 14 digits.
QString CnpjCatorze(const QString& digitos)
{
    qsizetype i = 0;
    while (i < digitos.size() - 1 && digitos[i] == u'0')
        ++i;
    return digitos.mid(i).rightJustified(14, u'0');
}

bool temValor(const QString& digitos)
{
    for (QChar c : digitos)
        if (c != u'0')
            return true;
    return false;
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
            if (!verLinha(linha))
                return false;
            m_gravou = false;
            return gravarLog(linha, m_cnpjAnterior, motivo) && guardarContextoDaLinha();
        };
        // Each line leaves nothing behind but its database work (the carried
        // state included), its occurrences and its grid rows, which a line
        // run again puts back (verLinha).
        cfg.linhasAgrupadas = true;
        // What the file carries is read back only after a commit (a resume,
        // or lines run again after their group was undone): on a server it
        // is written once per group, as the group's last line left it.
        cfg.aoConfirmarGrupo = [this] { return !contextoPorGrupo() || guardarContexto(); };
        // On a database server the lines of a group are shown before they
        // run; what they look up is read for all of them by the first one
        // that holds the lock on new customers (lerAdiante).
        cfg.aoLerAdiante = [this](const QList<LinhaEntrada>& linhas) {
            m_adiante = linhas;
            m_geracaoAdiante = -1;
        };
        m_servidor = Global().Conexao.dialeto().servidorRemoto();
        m_chaves.definirGeracao([this] { return m_servidor ? geracao() : -1; });
        painel.limparGrade();
        m_grade.clear();
        ExecucaoImportacao execucao(opcoes, estado, painel, cfg);
        m_execucao = &execucao;
        // A simulation keeps what the file carries in memory: every
        // transaction it opens is undone.
        m_contexto.definirSoMemoria(opcoes.simular);
        // The journal makes its tables; a run without it makes them here.
        if (!opcoes.diario && !opcoes.simular)
            execucao.aoIniciarExecucao([] { return EstadoImportacao::preparar(); });
        execucao.aoIniciarArquivo([this](const QString& arquivo) {
            m_arquivo = arquivo;
            return iniciarArquivo();
        });
        execucao.aoConcluirArquivo([this](const QString&) { return concluirArquivo(); });
        execucao.executar([this](LinhaEntrada& linha) { return processar(linha); });
        m_execucao = nullptr;
    }

private:
    bool iniciarArquivo()
    {
        m_cnpjPresenca.clear();
        m_convenioPresenca = 0;
        m_conveniosLidos.clear();
        m_ultimaLinhaVista = 0;
        m_gradeAntes.clear();
        bool ok = true;
        m_hoje = ValorSql::literal(DataBanco(nullptr, false, &ok));
        if (!ok)
            return false;
        // Without the journal nothing is resumed: whatever an earlier run
        // left under entry 0 goes.
        m_importacao = m_execucao->idDiario();
        if (m_importacao == 0 && !m_opcoes->simular && !EstadoImportacao::excluir(0))
            return false;
        m_membroGravado = false;
        m_presencaSimulada.clear();
        m_vinculosSimulados.clear();
        m_adiante.clear();
        esquecerAdiante();
        return carregarEstado();
    }

    // What the file carries as the database holds it: nothing for a new
    // entry; for a resumed one, or lines run again after the database undid
    // their group, what the last committed line left.
    bool carregarEstado()
    {
        m_convenio = DadosConvenio();
        m_convenio.classePreco = 0;
        m_convenio.regiao = 0;
        m_convenioValido = true;
        if (!m_contexto.carregar(m_importacao))
            return false;
        m_cnpjAnterior = m_contexto.valor(ContextoCnpj);
        m_gravou = m_contexto.valor(ContextoGravou) == u"1";
        if (!m_cnpjAnterior.isEmpty()) {
            // The agreement is read again; one no longer found is looked up
            // again by the next line of its CNPJ.
            DadosConvenio dados;
            const ResultadoBusca convenio = buscaDadosConvenio(m_cnpjAnterior, dados);
            if (convenio.falhou())
                return FalhaNaConsulta(convenio);
            m_convenioValido = convenio.achou();
            if (m_convenioValido)
                m_convenio = dados;
        }
        // A simulation's lines are undone at each commit: it knows from
        // memory whether one was written.
        if (m_opcoes->desativar && !m_opcoes->simular) {
            m_membroGravado = false;
            // Whether a line of the file was written before.
            Registros rs;
            if (!ConsultarSql(Global().Conexao.dialeto().selecionarUmaLinha(
                                  QStringLiteral("GRAVOU"), ComandoSql(QStringLiteral(" FROM ") + EstadoImportacao::TabelaPresenca
                                                                           + QStringLiteral(" WHERE ID = ? AND GRAVOU = 1"),
                                                                       {ValorSql::inteiro(m_importacao)})),
                              rs))
                return FalhaNaConsulta();
            m_membroGravado = !rs.eof();
        }
        return true;
    }

    // Lines share a transaction; when the database undoes one, the frame
    // runs its earlier lines again. A line that comes again finds the state
    // where the database left it, and the grid without the rows of the
    // lines undone.
    bool verLinha(const LinhaEntrada& linha)
    {
        const bool outraVez = linha.numero <= m_ultimaLinhaVista;
        m_ultimaLinhaVista = linha.numero;
        if (!outraVez)
            return true;
        if (const auto desde = m_gradeAntes.lowerBound(linha.numero); desde != m_gradeAntes.end()) {
            m_grade.resize(desde.value());
            m_gradeAntes.erase(desde, m_gradeAntes.end());
            PainelImportacao& painel = m_execucao->painel();
            painel.limparGrade();
            for (const auto& [celulas, cor] : std::as_const(m_grade))
                painel.adicionarLinhaGrade(celulas, cor);
        }
        m_cnpjPresenca.clear();
        m_convenioPresenca = 0;
        // The database undid what the group wrote and the locks it held:
        // nothing read or counted for it stands.
        ++m_desfeitos;
        esquecerAdiante();
        return carregarEstado();
    }

    // Names the transaction whose locks the keys and the read-ahead were
    // taken under: it changes with every commit and every group undone.
    qint64 geracao()
    {
        if (m_execucao->confirmacoes() != m_confirmacoesVistas) {
            m_confirmacoesVistas = m_execucao->confirmacoes();
            ++m_desfeitos;
        }
        return m_desfeitos;
    }

    void esquecerAdiante()
    {
        m_geracaoAdiante = -1;
        m_titularesLidos.clear();
        m_cpfsLidos.clear();
        m_cartoesLidos.esquecer();
        m_vinculosLidos.clear();
        m_vinculosNoConvenio.clear();
        m_vendasRecentes.clear();
        m_cartoesDoCliente.clear();
    }

    static QString chaveTitulares(qint64 convenio, const QString& matricula)
    {
        return QString::number(convenio) + u'\n' + matricula;
    }

    // The read-ahead's answers hold for this transaction only.
    bool leituraAdianteValida() { return m_geracaoAdiante >= 0 && m_geracaoAdiante == geracao(); }

    // The holders of a number as the group's read-ahead found them (CD_CLI,
    // RZ_CLI, MATRICULA); false when it did not read them, or a line since
    // forgot them.
    bool titularesLidos(qint64 convenio, const QString& matricula, Registros& titulares)
    {
        if (!leituraAdianteValida())
            return false;
        const auto lidos = m_titularesLidos.constFind(chaveTitulares(convenio, matricula));
        if (lidos == m_titularesLidos.cend())
            return false;
        titulares.definir({QStringLiteral("CD_CLI"), QStringLiteral("RZ_CLI"), QStringLiteral("MATRICULA")}, *lidos);
        return true;
    }

    // The agreement of a CNPJ, asked once per file on a server, as a file
    // of one company asks it once: the import writes no agreement, and a
    // file that goes back and forth between two companies asked again at
    // each change, a round trip each time. Not found is kept too; a
    // failure is not.
    ResultadoBusca convenioDoArquivo(const QString& cnpj, DadosConvenio& dados)
    {
        if (!m_servidor)
            return buscaDadosConvenio(cnpj, dados);
        if (const auto lido = m_conveniosLidos.constFind(cnpj); lido != m_conveniosLidos.cend()) {
            if (!*lido)
                return ResultadoBusca::naoAchado();
            dados = **lido;
            return ResultadoBusca::achado();
        }
        const ResultadoBusca busca = buscaDadosConvenio(cnpj, dados);
        if (!busca.falhou())
            m_conveniosLidos.insert(cnpj, busca.achou() ? std::optional<DadosConvenio>(dados) : std::nullopt);
        return busca;
    }

    // What the group's lines from `linha` on look up, in one statement per
    // kind (the holders: per agreement), by the line that holds the lock on
    // new customers: found or not, no other importer can change the answer
    // until the commit. Each line then forgets what it writes
    // (esquecerCliente), so a later line of the group reads that again.
    void lerAdiante(const LinhaEntrada& linha)
    {
        const qint64 atual = geracao();
        if (m_geracaoAdiante == atual)
            return;
        esquecerAdiante();
        m_geracaoAdiante = atual;
        // A failure here is only no answer: each line then asks itself and
        // meets the failure as its own.
        const ErroPendente pendente = Err();
        QList<qint64> convenios;
        QList<qint64> produzemCartao;
        QHash<qint64, QStringList> matriculas;
        QStringList cpfs, cartoes;
        // The agreements each CPF and card is read for.
        QHash<QString, QList<qint64>> conveniosDoCpf, conveniosDoCartao;
        for (const LinhaEntrada& l : std::as_const(m_adiante)) {
            if (l.numero < linha.numero || !l.recusa.isEmpty())
                continue;
            RegistroConveniado r;
            const bool valida = LerRegistroConveniado(l.campos, m_layout, r).isEmpty();
            // A line refused for its data still lists the holders of its
            // number when the file dismisses (presencaLinhaRecusada).
            const bool soPresenca = !valida && m_opcoes->desativar && !m_opcoes->modoCartao && r.matriculaInformada;
            if ((!valida && !soPresenca) || r.cnpj.isEmpty())
                continue;
            qint64 convenio = m_convenio.codigo;
            bool produzCartao = m_convenio.produzCartao;
            if (r.cnpj != m_cnpjAnterior) {
                DadosConvenio dados;
                if (!convenioDoArquivo(r.cnpj, dados).achou())
                    continue;
                convenio = dados.codigo;
                produzCartao = dados.produzCartao;
            }
            if (produzCartao && !produzemCartao.contains(convenio))
                produzemCartao << convenio;
            if (!convenios.contains(convenio))
                convenios << convenio;
            if (soPresenca) {
                if (!matriculas[convenio].contains(r.matricula))
                    matriculas[convenio] << r.matricula;
                continue;
            }
            if (m_opcoes->modoCartao) {
                const QString digitos = ExtraiDigitos(r.cartao);
                if (temValor(digitos) && !cartoes.contains(digitos))
                    cartoes << digitos;
                if (temValor(digitos) && !conveniosDoCartao[digitos].contains(convenio))
                    conveniosDoCartao[digitos] << convenio;
                continue;
            }
            QStringList& doConvenio = matriculas[convenio];
            if (!doConvenio.contains(r.matricula))
                doConvenio << r.matricula;
            if (r.cpfInformado() && temValor(r.cpf)) {
                if (!cpfs.contains(r.cpf))
                    cpfs << r.cpf;
                if (!conveniosDoCpf[r.cpf].contains(convenio))
                    conveniosDoCpf[r.cpf] << convenio;
            }
        }
        // The customers found, with the agreement of the line that named
        // each: (agreement, customer), once.
        QList<std::pair<qint64, qint64>> achados;
        const auto achado = [&achados](qint64 convenio, qint64 cliente) {
            if (cliente > 0 && !achados.contains(std::pair{convenio, cliente}))
                achados << std::pair{convenio, cliente};
        };
        QList<QList<QVariantList>> r;
        QList<ComandoSql> condicoes;
        for (const qint64 convenio : std::as_const(convenios)) {
            QList<qint64> clientes;
            lerTitularesAdiante(convenio, matriculas.value(convenio), clientes);
            for (const qint64 c : std::as_const(clientes))
                achado(convenio, c);
        }
        for (const QString& c : std::as_const(cpfs))
            condicoes << ComandoSql(QStringLiteral("CGC_CPF = ?"), {ValorSql::texto(c)});
        if (!condicoes.isEmpty() && ConsultarVarias(QStringLiteral("RC_CLI"), QStringLiteral("CD_CLI"), condicoes, r, true))
            for (qsizetype i = 0; i < cpfs.size(); ++i) {
                const qint64 c = r[i].isEmpty() ? 0 : qint64(ValorNumerico(r[i].first().value(0)));
                m_cpfsLidos.insert(cpfs[i], c);
                for (const qint64 convenio : conveniosDoCpf.value(cpfs[i]))
                    achado(convenio, c);
            }
        if (!cartoes.isEmpty()) {
            m_cartoesLidos.buscar(cartoes, OrdemBuscaCartao::AtualPrimeiro);
            for (const QString& c : std::as_const(cartoes))
                if (const ResultadoBusca b = m_cartoesLidos.cliente(c, OrdemBuscaCartao::AtualPrimeiro); b.achou())
                    for (const qint64 convenio : conveniosDoCartao.value(c))
                        achado(convenio, b.inteiro());
        }
        // The links of the customers found (LerVinculoCliente's look-up).
        QList<qint64> unicos;
        for (const auto& [convenio, c] : std::as_const(achados))
            if (!unicos.contains(c))
                unicos << c;
        condicoes.clear();
        for (const qint64 c : std::as_const(unicos))
            condicoes << CondicaoVinculoCliente(c);
        if (!condicoes.isEmpty() && ConsultarVarias(TabelasVinculoCliente(), CamposVinculoCliente(), condicoes, r, true))
            for (qsizetype i = 0; i < unicos.size(); ++i)
                m_vinculosLidos.insert(unicos[i], r[i].isEmpty() ? QVariantList() : r[i].first());
        // With "Corrigir vinculo", whether each has a link to the agreement
        // of its line.
        condicoes.clear();
        if (m_opcoes->corrigirVinculo)
            for (const auto& [convenio, c] : std::as_const(achados))
                condicoes << CondicaoVinculoNoConvenio(convenio, c);
        if (!condicoes.isEmpty() && ConsultarVarias(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("CD_CLI"), condicoes, r, true))
            for (qsizetype i = 0; i < achados.size(); ++i)
                m_vinculosNoConvenio.insert(achados[i], !r[i].isEmpty() && qint64(ValorNumerico(r[i].first().value(0))) == achados[i].second);
        // With "Corrigir vinculo", the recent sales of those dismissed from
        // another agreement than their line's (the group writes no sale):
        // one statement.
        QList<qint64> demitidos;
        if (m_opcoes->corrigirVinculo)
            for (const auto& [convenio, c] : std::as_const(achados)) {
                const auto v = m_vinculosLidos.constFind(c);
                if (v == m_vinculosLidos.cend() || v->isEmpty() || demitidos.contains(c))
                    continue;
                const VinculoCliente vinculo = VinculoDeLinha(*v);
                if (vinculo.situacao == 1 && vinculo.convenio > 0 && vinculo.convenio != convenio)
                    demitidos << c;
            }
        if (!demitidos.isEmpty()
            && ConsultarPorCodigos(QStringLiteral("V.CD_EMP"), QStringLiteral("CD_CLI"), demitidos,
                                   QStringLiteral("RC_VD_CONV V ON V.CD_CLI = CAST(K.CD_CLI AS INT) AND V.DT_VD > ")
                                       + Global().Conexao.dialeto().dataMenosDias(40),
                                   r, true))
            for (qsizetype i = 0; i < demitidos.size(); ++i)
                m_vendasRecentes.insert(demitidos[i], !r[i].isEmpty());
        // With "Corrigir vinculo", the card each member who moves to an
        // agreement that makes cards asks for (CorrigirConveniado).
        QList<qint64> mudam;
        if (m_opcoes->corrigirVinculo)
            for (const auto& [convenio, c] : std::as_const(achados)) {
                const auto v = m_vinculosLidos.constFind(c);
                if (!produzemCartao.contains(convenio) || v == m_vinculosLidos.cend() || mudam.contains(c))
                    continue;
                if ((v->isEmpty() ? VinculoCliente() : VinculoDeLinha(*v)).convenio != convenio)
                    mudam << c;
            }
        if (!mudam.isEmpty()
            && ConsultarPorCodigos(QStringLiteral("C.NR_CARTAO"), QStringLiteral("CD_CLI"), mudam,
                                   QStringLiteral("RC_CLI_FIDELI_CARTAO C ON C.CD_EMP = 1 AND C.CD_CLI = CAST(K.CD_CLI AS INT)"), r, true))
            for (qsizetype i = 0; i < mudam.size(); ++i)
                m_cartoesDoCliente.insert(mudam[i], r[i].isEmpty() ? QString() : r[i].first().value(0).toString().trimmed());
        Err() = pendente;
    }

    // The holders of the group's registration numbers. Those compared by
    // plain equality (digits) go in one statement that joins the list of
    // their stored forms to the agreement's members, which the server plans
    // once: as a UNION ALL of each line's look-up it planned fifty joins per
    // group, most of its time for the file. Those that need the padded
    // comparison or the case rule keep their own look-up as a branch.
    void lerTitularesAdiante(qint64 convenio, const QStringList& matriculas, QList<qint64>& clientes)
    {
        QList<QList<ValorSql>> formas;
        QList<qsizetype> donoDaForma;
        QList<qsizetype> donoDoRamo;
        QList<ComandoSql> condicoes;
        QList<QList<QVariantList>> titulares(matriculas.size());
        for (qsizetype i = 0; i < matriculas.size(); ++i) {
            // The column holds 20 characters: a longer value, which the cast
            // would cut, keeps its own look-up.
            const std::optional<QStringList> iguais = FormasMatriculaIguais(matriculas[i]);
            if (iguais && matriculas[i].size() <= 20) {
                for (const QString& f : *iguais) {
                    formas << QList<ValorSql>{ValorSql::texto(f)};
                    donoDaForma << i;
                }
            } else {
                condicoes << CondicaoTitulares(convenio, matriculas[i]);
                donoDoRamo << i;
            }
        }
        QList<QList<QVariantList>> r;
        if (!formas.isEmpty()) {
            // A stored value equals at most one form, and the forms of two
            // numbers never meet: each member comes once, under its number.
            if (!ConsultarPorChaves(CamposTitulares(), {QStringLiteral("FORMA")}, formas,
                                    QStringLiteral("RC_CLI_CONV_RC_CLI A ON A.CD_EMP = 1 AND A.CD_CONV = ")
                                        + NumeroSql(convenio)
                                        + QStringLiteral(" AND A.MATRICULA = CAST(K.FORMA AS VARCHAR(20))"
                                                         " INNER JOIN RC_CLI B ON B.CD_EMP = A.CD_EMP AND B.CD_CLI = A.CD_CLI"),
                                    r))
                return;
            for (qsizetype j = 0; j < formas.size(); ++j)
                titulares[donoDaForma[j]] += r[j];
        }
        if (!condicoes.isEmpty()) {
            if (!ConsultarVarias(TabelasTitulares(), CamposTitulares(), condicoes, r))
                return;
            for (qsizetype j = 0; j < condicoes.size(); ++j)
                titulares[donoDoRamo[j]] = r[j];
        }
        for (qsizetype i = 0; i < matriculas.size(); ++i) {
            m_titularesLidos.insert(chaveTitulares(convenio, matriculas[i]), titulares[i]);
            for (const QVariantList& t : std::as_const(titulares[i]))
                clientes << qint64(ValorNumerico(t.value(0)));
        }
    }

    // New members of the group whose rows wait for its commit: a line that
    // names one of them (its agreement and registration number, or its
    // CPF) has them written first, and finds it as it would alone.
    bool gravarCriadosNomeados(qint64 convenio, const RegistroConveniado& registro)
    {
        if (m_criados.isEmpty())
            return true;
        renovarRetidos();
        const QString cartao = ExtraiDigitos(registro.cartao);
        if (!m_criados.contains(chaveTitulares(convenio, registro.matricula.toUpper()))
            && !(registro.cpfInformado() && m_criados.contains(registro.cpf))
            && !(temValor(cartao) && m_criados.contains(QStringLiteral("cartao:") + cartao)))
            return true;
        return gravarRetidosDoGrupo();
    }

    bool gravarRetidosDoGrupo()
    {
        m_criados.clear();
        m_corrigidos.clear();
        return m_execucao->gravarRetidos();
    }

    // Members the group corrected and whose changes wait for its commit
    // (their CPF, card or registration number may be what a later line's
    // look-up found them by, or missed them by): a line whose look-ups
    // met one has what is held written, and looks up again.
    bool corrigidoRetido(qint64 cliente)
    {
        if (m_corrigidos.isEmpty())
            return false;
        renovarRetidos();
        return m_corrigidos.contains(cliente);
    }

    // What is held is the group's: committed, or undone with it, nothing
    // is held any more.
    void renovarRetidos()
    {
        if (m_geracaoCriados == geracao())
            return;
        m_criados.clear();
        m_corrigidos.clear();
        m_geracaoCriados = geracao();
    }

    // A member whose rows or changes this line left held for the commit:
    // by its agreement and registration number, its CPF and, when given,
    // its card, a later line that names it has them written first.
    void lembrarRetido(const RegistroConveniado& registro, const QString& cartao)
    {
        renovarRetidos();
        m_criados << chaveTitulares(m_convenio.codigo, registro.matricula.toUpper());
        if (registro.cpfInformado())
            m_criados << registro.cpf;
        if (temValor(cartao))
            m_criados << QStringLiteral("cartao:") + cartao;
    }

    // A line is about to write customer `cliente` (or has found it, and
    // may update its link): later lines of the group read it again.
    void esquecerCliente(qint64 cliente, const RegistroConveniado& registro)
    {
        m_titularesLidos.remove(chaveTitulares(m_convenio.codigo, registro.matricula));
        m_cpfsLidos.remove(registro.cpf);
        const QString digitos = ExtraiDigitos(registro.cartao);
        m_cartoesLidos.esquecer(digitos);
        m_cartoesLidos.esquecer(CartaoFidelidadeDeDigitos(digitos).numero);
        if (cliente <= 0)
            return;
        m_titularesLidos.removeIf([cliente](const QHash<QString, QList<QVariantList>>::iterator& it) {
            for (const QVariantList& t : it.value())
                if (qint64(ValorNumerico(t.value(0))) == cliente)
                    return true;
            return false;
        });
        m_cpfsLidos.removeIf([cliente](const QHash<QString, qint64>::iterator& it) { return it.value() == cliente; });
        m_cartoesLidos.esquecerCliente(cliente);
        m_vinculosLidos.remove(cliente);
        m_vinculosNoConvenio.removeIf(
            [cliente](const QHash<std::pair<qint64, qint64>, bool>::iterator& it) { return it.key().second == cliente; });
        m_cartoesDoCliente.remove(cliente);
    }

    bool concluirArquivo()
    {
        if (m_opcoes->simular) {
            if (m_opcoes->desativar && !m_cnpjAnterior.isEmpty() && m_convenioValido && m_gravou && m_membroGravado
                && !simularDesativacao())
                return false;
            m_presencaSimulada.clear();
            m_vinculosSimulados.clear();
            return m_contexto.excluir();
        }
        bool presencaExcluida = !m_opcoes->desativar;
        if (m_opcoes->desativar && !m_cnpjAnterior.isEmpty() && m_convenioValido && m_gravou && m_membroGravado) {
            GuardaDesativacao guarda;
            bool guardaFalhou = false;
            bool guardaDecidiu = false;
            // The guard is asked once the right is granted, with nothing
            // held open on the connection while the operator reads.
            const auto liberar = [&] {
                guarda.arquivo = QFileInfo(m_arquivo).fileName();
                guarda.limite = LerLimiteDesativacao();
                if (!ContarDesativacao(m_convenio.codigo, m_importacao, guarda)) {
                    guardaFalhou = true;
                    return false;
                }
                guardaDecidiu = true;
                if (guarda.percentual <= guarda.limite.percentual) {
                    guarda.decisao = DecisaoGuarda::AbaixoDoLimite;
                    return true;
                }
                bool confirmada = m_opcoes->confirmarDesativacao;
                if (!confirmada) {
                    // The question is read under the arrow, not the hourglass.
                    MouseNormal();
                    confirmada = Operador().perguntar(TextoPerguntaDesativacao(guarda));
                    MouseOcupado();
                }
                guarda.decisao = confirmada ? DecisaoGuarda::Confirmada : DecisaoGuarda::NaoConfirmada;
                return confirmada;
            };
            const ResultadoDesativacao r =
                DesativarConveniadosAusentes(m_convenio.codigo, m_convenio.cidade, m_importacao, liberar);
            if (guardaFalhou || r == ResultadoDesativacao::Falhou)
                return false;
            if (guardaDecidiu) {
                guarda.desativou = r == ResultadoDesativacao::Concluida;
                m_execucao->registrarDesativacao(guarda);
            }
            presencaExcluida = r == ResultadoDesativacao::Concluida;
        }
        // The file is done: nothing of it is carried any further (a
        // deactivation that ran took its presence rows with it).
        return (presencaExcluida || ExcluirPresencaConveniados(m_importacao)) && m_contexto.excluir();
    }

    // The guard decides as for the import, but a simulation asks nobody:
    // above the limit, only --confirmar-desativacao lets the dismissal
    // through (the window's import would ask; the runner's would dismiss
    // nobody).
    bool simularDesativacao()
    {
        GuardaDesativacao guarda;
        bool guardaDecidiu = false;
        const auto liberar = [&] {
            guardaDecidiu = true;
            guarda.arquivo = QFileInfo(m_arquivo).fileName();
            guarda.limite = LerLimiteDesativacao();
            if (guarda.percentual <= guarda.limite.percentual) {
                guarda.decisao = DecisaoGuarda::AbaixoDoLimite;
                return true;
            }
            guarda.decisao = m_opcoes->confirmarDesativacao ? DecisaoGuarda::Confirmada : DecisaoGuarda::NaoConfirmada;
            return m_opcoes->confirmarDesativacao;
        };
        const ResultadoDesativacao r =
            SimularDesativacao(m_convenio.codigo, m_presencaSimulada, m_vinculosSimulados, guarda, liberar);
        if (r == ResultadoDesativacao::Falhou)
            return false;
        if (guardaDecidiu) {
            guarda.desativou = r == ResultadoDesativacao::Concluida;
            m_execucao->registrarDesativacao(guarda);
        }
        return true;
    }

    bool gravarLog(const LinhaEntrada& linha, const QString& cnpj, const QString& texto)
    {
        return GravaLogConvenio(CampoLog(cnpj) + u'\t' + QString::number(linha.numero) + u'\t' + CampoLog(texto) + u'\t'
                                    + CampoLog(QFileInfo(linha.arquivo).fileName()),
                                m_execucao->estado());
    }

    bool contextoPorGrupo() const { return m_servidor && m_execucao->agrupando(); }

    bool guardarContextoDaLinha() { return contextoPorGrupo() || guardarContexto(); }

    // What the line leaves for the next one, in the line's transaction.
    bool guardarContexto()
    {
        return m_contexto.definir(ContextoCnpj, m_cnpjAnterior)
            && m_contexto.definir(ContextoGravou, m_gravou ? QStringLiteral("1") : QString());
    }

    QString colunaCnpj(FormaCnpj forma, const QString& cnpjLinha) const
    {
        switch (forma) {
        case FormaCnpj::Anterior: return m_cnpjAnterior;
        case FormaCnpj::Catorze: return CnpjCatorze(cnpjLinha);
        default: return cnpjLinha;
        }
    }

    bool processar(LinhaEntrada& linha)
    {
        if (!verLinha(linha))
            return false;
        // A line that stops early never counts as written, whatever the
        // line before it did.
        m_gravou = false;
        return processarLinha(linha) && guardarContextoDaLinha();
    }

    bool processarLinha(LinhaEntrada& linha)
    {
        RegistroConveniado registro;
        const QString invalida = LerRegistroConveniado(linha.campos, m_layout, registro);
        if (!invalida.isEmpty())
            return presencaLinhaRecusada(linha, registro) && gravarLog(linha, m_cnpjAnterior, invalida);

        m_execucao->mostrarLinha(linha.numero);

        const QString cnpj = registro.cnpj;
        if (cnpj.isEmpty()) {
            m_cnpjAnterior = cnpj;
            return gravarLog(linha, cnpj, CnpjNaoInformado);
        }
        if (cnpj != m_cnpjAnterior || !m_convenioValido) {
            DadosConvenio dados;
            const ResultadoBusca convenio = convenioDoArquivo(cnpj, dados);
            if (convenio.falhou())
                return FalhaNaConsulta(convenio);
            if (!convenio.achou())
                return gravarLog(linha, CnpjCatorze(cnpj), ConvenioNaoEncontrado);
            m_convenio = dados;
            m_convenioValido = true;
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
        if (m_servidor) {
            l.execucao = m_execucao;
            l.chaves = &m_chaves;
        }

        if (!ReservarClientesNovos())
            return false;
        if (m_servidor && !m_adiante.isEmpty())
            lerAdiante(linha);
        if (!gravarCriadosNomeados(m_convenio.codigo, registro))
            return false;
        const bool lido = leituraAdianteValida();
        RespostasLidas respostas;
        if (lido) {
            respostas.cartoes = &m_cartoesLidos;
            respostas.cpfs = &m_cpfsLidos;
        }
        Registros conflitos;
        Registros titulares;
        bool falhou = false;
        bool emConflito = false;
        if (!m_opcoes->modoCartao && titularesLidos(m_convenio.codigo, registro.matricula, titulares)) {
            emConflito = ConflitosMatricula(titulares, registro.nome, conflitos);
        } else {
            emConflito = VerificarMatriculaExiste(m_convenio.codigo, registro.matricula, registro.nome, conflitos, &falhou, &titulares);
        }
        if (!falhou)
            for (const QVariantList& t : titulares.linhas())
                if (corrigidoRetido(qint64(ValorNumerico(t.value(0)))))
                    return gravarRetidosDoGrupo() && processarLinha(linha);
        if (emConflito) {
            mostrarConflito(linha, registro, conflitos);
            RegistrarDesfecho(Desfecho::ConveniadoEmConflito);
            m_gravou = true;
            // Not written, yet listed: the holders of the number stay.
            const ResultadoBusca peloCartao = clientePeloCartao(registro, respostas);
            if (peloCartao.falhou())
                return FalhaNaConsulta(peloCartao);
            return registrarPresenca(linha, presentes(registro, titulares, peloCartao.inteiro()), false);
        }
        if (falhou)
            return FalhaNaConsulta();

        const ResultadoBusca cliente = BuscarCodigoCliente(l.modoCartao, m_convenio.codigo, registro.cartao,
                                                           registro.matricula, registro.nome, registro.cpf, &titulares, respostas);
        if (cliente.falhou())
            return FalhaNaConsulta(cliente);
        l.cliente = cliente.inteiro();
        if (corrigidoRetido(l.cliente))
            return gravarRetidosDoGrupo() && processarLinha(linha);
        const qint64 achado = l.cliente;
        l.registro.cartao = ExtraiDigitos(registro.cartao);
        if (l.cliente > 0) {
            // A credit limit an earlier line of the group holds for this
            // member's link is written first: this line reads the link and
            // may write it at once, which the held change must not follow.
            if (m_execucao->retem(QStringLiteral("RC_CLI_CONV_RC_CLI"), RegistroSql().inteiro(QStringLiteral("CD_CLI"), l.cliente))
                && !m_execucao->gravarRetidos())
                return false;
            const auto vinculoLido = lido ? m_vinculosLidos.constFind(l.cliente) : m_vinculosLidos.cend();
            if (vinculoLido != m_vinculosLidos.cend()) {
                l.vinculo = VinculoCliente();
                if (!vinculoLido->isEmpty())
                    l.vinculo = VinculoDeLinha(*vinculoLido);
            } else if (const ResultadoBusca vinculo = LerVinculoCliente(l.cliente, l.vinculo); vinculo.falhou()) {
                return FalhaNaConsulta(vinculo);
            }
            l.limite = l.vinculo.credito();
            if (lido)
                if (const auto noConvenio = m_vinculosNoConvenio.constFind({m_convenio.codigo, l.cliente});
                    noConvenio != m_vinculosNoConvenio.cend())
                    l.vinculoNoConvenioLido = *noConvenio ? 1 : 0;
            if (lido)
                if (const auto venda = m_vendasRecentes.constFind(l.cliente); venda != m_vendasRecentes.cend())
                    l.vendaRecenteLida = *venda ? 1 : 0;
            if (lido)
                if (const auto cartao = m_cartoesDoCliente.constFind(l.cliente); cartao != m_cartoesDoCliente.cend())
                    l.cartaoLido = *cartao;
        }
        // From here the line may write this member and the customer it
        // finds: the later lines of the group read them again.
        esquecerCliente(l.cliente, registro);

        // Counted once its credit limit, when the file dismisses, is written.
        const bool semAlteracao = l.cliente > 0 && !m_opcoes->corrigirVinculo;
        if (m_opcoes->corrigirVinculo && l.cliente > 0) {
            if (!CorrigirConveniado(l))
                return false;
            if (l.adiado) {
                lembrarRetido(registro, l.registro.cartao);
                m_corrigidos << l.cliente;
            }
        }
        // A member created by this line, and not undone with it.
        qint64 criado = 0;
        if (l.cliente == 0) {
            if (!CriarConveniado(l))
                return false;
            if (l.gravou)
                criado = l.cliente;
            esquecerCliente(l.cliente, registro);
            if (l.adiado)
                lembrarRetido(registro, QString());
        }
        if (m_opcoes->simular && l.vinculoGravado)
            m_vinculosSimulados.insert(criado ? QStringLiteral("linha:%1:%2").arg(linha.numero).arg(m_convenio.codigo)
                                              : PresencaSimulada(l.cliente, m_convenio.codigo));
        if (!l.cartaoPedido.isEmpty() && l.pedirCartao && l.gravou)
            SolicitarCartao(l);

        if (m_opcoes->desativar && l.gravou) {
            // Its link keeps the larger of the credit limits.
            if (l.registro.limite > l.limite)
                l.limite = l.registro.limite;
            // A link this line has just written already holds this limit
            // and this user: the update would change nothing. One that
            // waits for the commit is written before it is changed.
            if (l.adiado && l.creditoGravado != l.limite && !m_execucao->gravarRetidos())
                return false;
            if (!l.vinculoGravado || l.creditoGravado != l.limite) {
                const RegistroSql credito = RegistroSql()
                                                .valorColuna(QStringLiteral("VLR_CRED"), ValorSql::numero(l.limite))
                                                .inteiro(QStringLiteral("CD_USU_ALT"), Global().CodigoUsuario);
                // Nothing later in the line reads the link back: on a
                // server the change waits for the group's commit (a later
                // line naming this member has it written first).
                const bool alterado = m_execucao->adiaGravacoes()
                    ? m_execucao->alterarNoGrupo(QStringLiteral("RC_CLI_CONV_RC_CLI"), credito,
                                                 RegistroSql()
                                                     .inteiro(QStringLiteral("CD_EMP"), 1)
                                                     .inteiro(QStringLiteral("CD_CLI"), l.cliente)
                                                     .inteiro(QStringLiteral("CD_CONV"), m_convenio.codigo))
                    // A link that already holds this limit and this user
                    // is left as it is: the file of a whole agreement
                    // mostly repeats what is stored, and a server writes a
                    // new version of every row an UPDATE names, changed or
                    // not (the row's content is the same either way). Not
                    // even asked when the line read it so; otherwise the
                    // statement's own condition says it.
                    : vinculoGuardaCredito(l)
                        || Alterar(QStringLiteral("RC_CLI_CONV_RC_CLI"), credito,
                                   ComandoSql(QStringLiteral("CD_EMP = 1 AND CD_CLI = ? AND CD_CONV = ?"
                                                             " AND (VLR_CRED IS NULL OR VLR_CRED <> ? OR CD_USU_ALT IS NULL OR CD_USU_ALT <> ?)"),
                                              {ValorSql::inteiro(l.cliente), ValorSql::inteiro(m_convenio.codigo),
                                               ValorSql::numero(l.limite), ValorSql::inteiro(Global().CodigoUsuario)}));
                // A refused limit is a refused write of the link: the line
                // says so in the log and does not count as written (held on
                // a server, the refusal at the commit has the group run
                // again writing at once, and the line meets it here).
                if (!alterado) {
                    l.gravou = false;
                    if (l.ocorrencia.isEmpty())
                        l.definirOcorrencia(OcorrenciaGravacao::ErroVinculoCorrecao, FormaCnpj::DaLinha);
                }
            }
            if (l.gravou)
                m_membroGravado = true;
        }
        if (semAlteracao && l.gravou)
            RegistrarDesfecho(Desfecho::ConveniadoSemAlteracao);
        // Listed, whatever happened to the line: the member it found or
        // made, and the other holders of its number.
        if (!registrarPresenca(linha, presentes(registro, titulares, achado > 0 ? achado : criado), l.gravou))
            return false;
        m_gravou = l.gravou;
        if (!l.ocorrencia.isEmpty())
            return gravarLog(linha, colunaCnpj(l.formaCnpj, cnpj), l.ocorrencia);
        return true;
    }

    // Whether the link the line read is this agreement's and already holds
    // the limit and the user it would be given: the UPDATE would find
    // nothing to change, and a file that dismisses sends one a line, most
    // of them for members it only repeats. A link the line wrote itself is
    // not the one it read.
    bool vinculoGuardaCredito(const LinhaConveniado& l) const
    {
        return !l.vinculoGravado && l.vinculo.convenio == m_convenio.codigo && l.vinculo.creditoGuardado == l.limite
            && l.vinculo.usuarioAlteracao == Global().CodigoUsuario;
    }

    // The members a line names in its agreement: by registration number the
    // agreement's holders of it (registration mode), by card the customer
    // the card finds (card mode), and the customer the line found or made.
    // A blank registration field names no holder (it would pad to the
    // number of every member stored without one).
    QList<qint64> presentes(const RegistroConveniado& registro, const Registros& titulares, qint64 cliente) const
    {
        QList<qint64> r;
        if (!m_opcoes->modoCartao && registro.matriculaInformada)
            for (const QVariantList& t : titulares.linhas())
                r << qint64(ValorNumerico(t.value(0)));
        r << cliente;
        return r;
    }

    // The customer of the line's card (its code as the value), for a line
    // stopped before the card was looked up (card mode, and only when the
    // file dismisses).
    ResultadoBusca clientePeloCartao(const RegistroConveniado& registro, const RespostasLidas& respostas = {}) const
    {
        if (!m_opcoes->desativar || !m_opcoes->modoCartao)
            return ResultadoBusca::naoAchado();
        return BuscarCodigoCliente(true, 0, registro.cartao, QString(), QString(), QString(), nullptr, respostas);
    }

    // A line that could not be loaded (a limit that is no number, a short
    // line) still lists the members its CNPJ and number or card name.
    bool presencaLinhaRecusada(const LinhaEntrada& linha, const RegistroConveniado& registro)
    {
        if (!m_opcoes->desativar || registro.cnpj.isEmpty())
            return true;
        if (m_opcoes->modoCartao ? !temValor(ExtraiDigitos(registro.cartao)) : !registro.matriculaInformada)
            return true;
        // The agreement is found as the line flow would; the flow's own
        // agreement and previous CNPJ are not touched.
        qint64 convenio = 0;
        if (registro.cnpj == m_cnpjAnterior && m_convenioValido) {
            convenio = m_convenio.codigo;
        } else if (registro.cnpj == m_cnpjPresenca) {
            convenio = m_convenioPresenca;
        } else {
            DadosConvenio dados;
            const ResultadoBusca busca = convenioDoArquivo(registro.cnpj, dados);
            if (busca.falhou())
                return FalhaNaConsulta(busca);
            convenio = busca.achou() ? dados.codigo : 0;
            m_cnpjPresenca = registro.cnpj;
            m_convenioPresenca = convenio;
        }
        if (convenio == 0)
            return true;
        Registros titulares;
        if (!m_opcoes->modoCartao) {
            if (!gravarCriadosNomeados(convenio, registro))
                return false;
            if (!titularesLidos(convenio, registro.matricula, titulares)) {
                Registros conflitos;
                bool falhou = false;
                VerificarMatriculaExiste(convenio, registro.matricula, registro.nome, conflitos, &falhou, &titulares);
                if (falhou)
                    return FalhaNaConsulta();
            }
        }
        const ResultadoBusca peloCartao = clientePeloCartao(registro);
        if (peloCartao.falhou())
            return FalhaNaConsulta(peloCartao);
        return registrarPresenca(linha, presentes(registro, titulares, peloCartao.inteiro()), false, convenio);
    }

    // One row per member the line names, in the line's transaction: a
    // member listed by a line that then went wrong is not dismissed either.
    // A row that cannot be written stops the run, so the file never ends
    // with a member missing from its list.
    bool registrarPresenca(const LinhaEntrada& linha, const QList<qint64>& clientes, bool gravou, qint64 convenio = -1)
    {
        if (!m_opcoes->desativar)
            return true;
        if (convenio < 0)
            convenio = m_convenio.codigo;
        QList<qint64> feitos;
        for (const qint64 cliente : clientes) {
            if (cliente <= 0 || feitos.contains(cliente))
                continue;
            feitos << cliente;
            if (m_opcoes->simular) {
                m_presencaSimulada.insert(PresencaSimulada(cliente, convenio));
                continue;
            }
            RegistroSql r;
            r.inteiro(QStringLiteral("ID"), m_importacao)
                .inteiro(QStringLiteral("CD_EMP"), 1)
                .inteiro(QStringLiteral("CD_CLI"), cliente)
                .inteiro(QStringLiteral("CD_CONV"), convenio)
                .inteiro(QStringLiteral("LINHA"), linha.numero)
                .inteiro(QStringLiteral("GRAVOU"), gravou ? 1 : 0);
            // Read back only when the file ends, after the group's commit.
            if (!m_execucao->inserirNoGrupo(EstadoImportacao::TabelaPresenca, r))
                return false;
        }
        return true;
    }

    void mostrarConflito(const LinhaEntrada& linha, const RegistroConveniado& registro, Registros& conflitos)
    {
        m_gradeAntes.insert(linha.numero, int(m_grade.size()));
        const bool listar = m_convenio.codigo > 0 && ValorNumerico(registro.matricula) > 0;
        for (conflitos.primeiro(); listar && !conflitos.eof(); conflitos.proximo())
            adicionarGrade({QStringLiteral(" "), QStringLiteral("Existente no sistema"),
                            conflitos.campo(QStringLiteral("MATRICULA")).toString(),
                            QString::number(qint64(ValorNumerico(conflitos.campo(QStringLiteral("CD_CLI"))))),
                            conflitos.campo(QStringLiteral("RZ_CLI")).toString()},
                           CorLinhaGrade::Existente);
        adicionarGrade({QStringLiteral(" "), QStringLiteral("Tentativa de importação"), registro.matricula, QString(), registro.nome},
                       CorLinhaGrade::Tentativa);
    }

    void adicionarGrade(const QStringList& celulas, CorLinhaGrade cor)
    {
        m_grade.append({celulas, cor});
        m_execucao->painel().adicionarLinhaGrade(celulas, cor);
    }

    const OpcoesImportacao* m_opcoes = nullptr;
    ExecucaoImportacao* m_execucao = nullptr;
    QString m_arquivo; // the file being imported, as selected
    LayoutConveniado m_layout = LayoutConveniado::Cerquilha;
    DadosConvenio m_convenio;
    bool m_convenioValido = true; // m_convenio is the agreement of m_cnpjAnterior
    QString m_cnpjAnterior;
    bool m_gravou = false;
    bool m_membroGravado = false;
    ValorSql m_hoje;
    qint64 m_importacao = 0;
    ContextoImportacao m_contexto;
    // A simulation's list of the members the file named (PresencaSimulada).
    QSet<QString> m_presencaSimulada;
    // And the links the file wrote (SimularDesativacao).
    QSet<QString> m_vinculosSimulados;
    // The agreement of the last refused line's CNPJ, for its presence.
    QString m_cnpjPresenca;
    qint64 m_convenioPresenca = 0;
    qint64 m_ultimaLinhaVista = 0;
    // Grouped lines on a database server.
    bool m_servidor = false;
    QList<LinhaEntrada> m_adiante;   // the lines shown before they run
    qint64 m_geracaoAdiante = -1;    // the transaction the answers below were read in
    qint64 m_desfeitos = 0;
    qint64 m_confirmacoesVistas = 0;
    QHash<QString, QList<QVariantList>> m_titularesLidos; // agreement + registration -> holders
    QHash<QString, qint64> m_cpfsLidos;                   // CPF -> customer (0: none)
    CartoesConhecidos m_cartoesLidos;
    QHash<qint64, QVariantList> m_vinculosLidos;          // customer -> its first link (empty: none)
    QHash<std::pair<qint64, qint64>, bool> m_vinculosNoConvenio; // agreement, customer -> a link between them exists
    ChavesDoGrupo m_chaves;
    // The agreement + registration and the CPF of the group's new members
    // whose rows are held (gravarCriadosNomeados).
    QSet<QString> m_criados;
    QSet<qint64> m_corrigidos;
    QHash<qint64, bool> m_vendasRecentes; // read ahead: a sale of the last 40 days
    QHash<qint64, QString> m_cartoesDoCliente; // read ahead: the card a member moved to a card-making agreement asks for
    QHash<QString, std::optional<DadosConvenio>> m_conveniosLidos; // by CNPJ, for the file (convenioDoArquivo)
    qint64 m_geracaoCriados = -1;
    // The grid rows of the run, and how many there were before each line
    // that added some.
    QList<std::pair<QStringList, CorLinhaGrade>> m_grade;
    QMap<qint64, int> m_gradeAntes;
};

} // namespace

std::unique_ptr<TrabalhoImportacao> CriarCargaConveniados()
{
    return std::make_unique<CargaConveniados>();
}
