/*
 * Turns the import-type checkboxes into the job to run, the layout help shown for it and its
 * display name, and builds the paths of the log files a run produced, plus the summary warning
 * that lists them. The job and the help text each take the first checked box in their own order,
 * and fall back to the member import when no box is checked. The log list follows the run state's
 * flags, and a simulation uses separate file names.
 */
#include "jobs/importacao.h"

// The first checked box in this order decides, so with several checked the earlier one wins; with
// none checked the job is the member import.
TipoImportacao EscolherTrabalho(const CaixasTipoImportacao& c)
{
    if (c.fidelidade)
        return TipoImportacao::Fidelidade;
    if (c.fidelidadeParcial)
        return TipoImportacao::FidelidadeParcial;
    if (c.pontos)
        return TipoImportacao::Pontos;
    if (c.pontosAvulso)
        return TipoImportacao::PontosAvulso;
    if (c.mensagens)
        return TipoImportacao::Mensagens;
    return TipoImportacao::Conveniados;
}

QString TextoAjudaLayout(const CaixasTipoImportacao& c)
{
    const QString nl = QStringLiteral("\r\n");
    // Boxes are tested in this order, which is not the order EscolherTrabalho uses; with none
    // checked the member layout is shown.
    if (c.fidelidade)
        return QStringLiteral("Layout para carga de dados fidelidade separado por # ") + nl
            + QStringLiteral("Numero do cartão#Nome do cliente#Cpf#Classificação de desconto#Endereço#")
            + QStringLiteral("Bairro#Cidade#UF#CEP#DDD#Telefone#DDD fax#Fax#Email#Sexo#Data de nascimento");
    if (c.pontos)
        return QStringLiteral("Layout para carga de pontos separado por # ") + nl
            + QStringLiteral("Código da Filial#Cnpj#Nr. cartão#Data#Valor#Cupom");
    if (c.pontosAvulso)
        return QStringLiteral("O layout do arquivo deverá ser gerado por:") + nl
            + QStringLiteral("Numero do cartão# Numero do controle# Qtde de pontos# Data# Cód Motivo#") + nl
            + QStringLiteral("Cada campo deve ser separado por # (hashtag)") + nl + QStringLiteral("Exemplo:") + nl
            + QStringLiteral("00000001#00000001#25#2024-05-20#20#") + nl + QStringLiteral("OBS: Um cartão por linha no arquivo!");
    if (c.mensagens)
        return QStringLiteral("Layout para carga de mensagens de conveniados separado por # ") + nl
            + QStringLiteral("CNPJ Convênio#Matricula#Mensagem");
    if (c.fidelidadeParcial)
        return QStringLiteral("Layout para carga de dados fidelidade separado por # ") + nl
            + QStringLiteral("Numero do cartão#Nome do cliente#Cpf#Classificação de desconto");
    return QStringLiteral("Layout para carga de conveniados separado por # ") + nl
        + QStringLiteral("CNPJ#nome do conveniado# matricula#numero do cartão#limite de compra#CPF#Plano de venda");
}

QString NomeLogSimulacao(const QString& nomeLog)
{
    // The suffix goes before the last dot: "convenio.log" becomes "convenio-simulacao.log" and
    // "a.b.txt" becomes "a.b-simulacao.txt". With no dot, or only a leading one as in ".log", it
    // goes at the end, giving ".log-simulacao".
    const qsizetype ponto = nomeLog.lastIndexOf(u'.');
    if (ponto <= 0)
        return nomeLog + QStringLiteral("-simulacao");
    return nomeLog.left(ponto) + QStringLiteral("-simulacao") + nomeLog.mid(ponto);
}

QStringList LogsGerados(const EstadoExecucao& e, const QString& pasta, bool simulacao)
{
    QStringList logs;
    const auto incluir = [&](bool marca, const QString& nome) {
        if (marca)
            logs << pasta + u'/' + (simulacao ? NomeLogSimulacao(nome) : nome);
    };
    // Paths come in this fixed order, each only when its flag is set, and each is joined to the
    // folder with a slash.
    incluir(e.GerouLogPontos, ArquivosLog::Pontos);
    incluir(e.GerouLogPontosAvulso, ArquivosLog::PontosAvulso);
    incluir(e.GerouLogConvenio, ArquivosLog::Convenio);
    incluir(e.GerouLogMensagem, ArquivosLog::Mensagem);
    incluir(e.GerouLogFidelidade, ArquivosLog::Fidelidade);
    return logs;
}

QString ListaLogsGerados(const EstadoExecucao& e, const QString& pasta, bool simulacao)
{
    QString lista;
    // Each path is followed by a space, so a non-empty list ends with one and no flag set gives an
    // empty string.
    for (const QString& log : LogsGerados(e, pasta, simulacao))
        lista += log + u' ';
    return lista;
}

QString TextoAdvertenciaResumo(const QString& listaLogs)
{
    const QString nl = QStringLiteral("\r\n");
    return QStringLiteral("Erro na importação") + nl + QStringLiteral("Verifique os seguintes arquivos:") + nl + listaLogs;
}

QString NomeTipoImportacao(TipoImportacao tipo)
{
    switch (tipo) {
    case TipoImportacao::Conveniados: return QStringLiteral("Importação de conveniados");
    case TipoImportacao::Fidelidade: return QStringLiteral("Carga de cliente Fidelidade");
    case TipoImportacao::FidelidadeParcial: return QStringLiteral("Carga de cliente Fidelidade parcial");
    case TipoImportacao::Pontos: return QStringLiteral("Carga de pontos");
    case TipoImportacao::PontosAvulso: return QStringLiteral("Carga de pontos Avulso");
    case TipoImportacao::Mensagens: return QStringLiteral("Mensagem do convêniado");
    }
    // Reached only for a value that is none of the six enumerators, which gets an empty name.
    return {};
}

QString TextoTrabalhoIndisponivel(TipoImportacao tipo)
{
    // A value with no name leaves the quotes empty.
    return QStringLiteral("A importação \"%1\" ainda não está disponível nesta versão.").arg(NomeTipoImportacao(tipo));
}
