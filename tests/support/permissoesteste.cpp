/*
 * Fills a test database with the users, groups, window rights and procedures that the permission
 * tests expect. It also undoes what those tests write, so several cases can share one database.
 * Both functions go through BancoTeste::executar and return false once a statement fails.
 */
#include "permissoesteste.h"

#include "db/codificador.h"
#include "db/configuracao.h"
#include "db/ini.h"
#include "db/sql.h"

bool PrepararPermissoes(BancoTeste& banco)
{
    struct Usuario {
        int codigo;
        const char* nome;
        const char* senha;
    };
    // Each name goes into the statement through TextoSql, and each password through Codifica and
    // then TextoSql, so the stored password is Codifica's result, not the text written here.
    const Usuario usuarios[] = {
        {1, "ADMINISTRADOR", "ADMIN"},  {7, "JOAO DA SILVA", "1234"}, {42, "JOANA D'ARC", "Lua"},
        {43, "GERENTE GERAL", "X"},     {44, "ESTAGIARIO", "X"},      {45, "GERENTE ANTIGO", "X"},
        {46, "CAIXA CHEFE", "SEGREDO42X"}, {47, "FISCAL DE LOJA", "FISCAL"},
    };
    bool ok = true;
    // Because ok leads the && chain, the first failing insert stops the rest: later statements are
    // not tried and the function returns false.
    for (const Usuario& u : usuarios)
        ok = ok
            && banco.executar(QStringLiteral("INSERT INTO GLB_USU (CD_USU, NM_USU, SENHA) VALUES (%1, %2, %3)")
                                  .arg(u.codigo)
                                  .arg(TextoSql(QString::fromUtf8(u.nome)), TextoSql(Codifica(QString::fromUtf8(u.senha)))));
    // Groups are inserted before the user links that name them, and windows before the rights on
    // them. FRM_D''AGUA has its quote doubled inside the SQL literal and is stored as FRM_D'AGUA.
    const char* comandos[] = {
        "INSERT INTO GLB_GRP_USU (CD_GRP, DS_GRP, TD_PRIV, STS_GRP) VALUES (1, 'OPERADORES', 0, 0)",
        "INSERT INTO GLB_GRP_USU (CD_GRP, DS_GRP, TD_PRIV, STS_GRP) VALUES (2, 'SUPERVISORES', 0, 0)",
        "INSERT INTO GLB_GRP_USU (CD_GRP, DS_GRP, TD_PRIV, STS_GRP) VALUES (3, 'GERENCIA', 1, 0)",
        "INSERT INTO GLB_GRP_USU (CD_GRP, DS_GRP, TD_PRIV, STS_GRP) VALUES (4, 'DESATIVADO', 0, 1)",
        "INSERT INTO GLB_GRP_USU (CD_GRP, DS_GRP, TD_PRIV, STS_GRP) VALUES (5, 'GERENCIA ANTIGA', 1, 2)",
        "INSERT INTO GLB_USU_GRP (CD_USU, CD_GRP) VALUES (7, 1)",
        "INSERT INTO GLB_USU_GRP (CD_USU, CD_GRP) VALUES (42, 2)",
        "INSERT INTO GLB_USU_GRP (CD_USU, CD_GRP) VALUES (43, 3)",
        "INSERT INTO GLB_USU_GRP (CD_USU, CD_GRP) VALUES (44, 4)",
        "INSERT INTO GLB_USU_GRP (CD_USU, CD_GRP) VALUES (45, 5)",
        "INSERT INTO GLB_USU_GRP (CD_USU, CD_GRP) VALUES (46, 2)",
        "INSERT INTO GLB_USU_GRP (CD_USU, CD_GRP) VALUES (47, 2)",
        "INSERT INTO GLB_FRMS (CD_FRM, NM_FRM) VALUES (10, 'FRM_IMP_CONVENIADO')",
        "INSERT INTO GLB_FRMS (CD_FRM, NM_FRM) VALUES (11, 'FRM_CAD_CLIENTE')",
        "INSERT INTO GLB_FRMS (CD_FRM, NM_FRM) VALUES (12, 'FRM_D''AGUA')",
        "INSERT INTO GLB_PROCD (CD_GRP, CD_FRM, PROCD, STS_PROCD) VALUES (1, 10, 0, 1)",
        "INSERT INTO GLB_PROCD (CD_GRP, CD_FRM, PROCD, STS_PROCD) VALUES (1, 10, 1, 0)",
        "INSERT INTO GLB_PROCD (CD_GRP, CD_FRM, PROCD, STS_PROCD) VALUES (1, 11, 2, 1)",
        "INSERT INTO GLB_PROCD (CD_GRP, CD_FRM, PROCD, STS_PROCD) VALUES (2, 10, 3, 1)",
        "INSERT INTO GLB_PROCD (CD_GRP, CD_FRM, PROCD, STS_PROCD) VALUES (4, 10, 2, 1)",
        "INSERT INTO GLB_GRP_USU_AUTR (CD_GRP, CD_PROCD, TP_PROCD) VALUES (2, 252, 1)",
        "INSERT INTO GLB_GRP_USU_AUTR (CD_GRP, CD_PROCD, TP_PROCD) VALUES (2, 9, 1)",
        "INSERT INTO GLB_GRP_USU_AUTR (CD_GRP, CD_PROCD, TP_PROCD) VALUES (4, 300, 1)",
        "INSERT INTO GLB_GRP_USU_AUTR (CD_GRP, CD_PROCD, TP_PROCD) VALUES (1, 253, 0)",
        "INSERT INTO GLB_PROCD_OUTR (CD_OUTR_PROCD, DS_OUTR_PROCD) VALUES (300, 'PROCEDIMENTO EXISTENTE')",
        "INSERT INTO FP_FUNC (NM_FUNC, CD_FUNC_USU, PERC_DESC) VALUES ('CAIXA CHEFE', 46, 0)",
        "INSERT INTO FP_FUNC (NM_FUNC, CD_FUNC_USU, PERC_DESC) VALUES ('FISCAL DE LOJA', 47, 12.5)",
    };
    // Runs only while every user insert has succeeded, by the same && chain.
    for (const char* c : comandos)
        ok = ok && banco.executar(QString::fromUtf8(c));
    return ok;
}

bool DesfazerEscritasPermissoes(BancoTeste& banco)
{
    // Query logging is turned off in the test's INI file first, and this happens even when a
    // statement below fails.
    GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, QStringLiteral("0"), banco.arquivoIni());
    // The statements run in this order and stop at the first failure. Procedure 300 is kept and
    // its description is set back to the fixture's value, while every other registration, every
    // link, audit row and authorization is removed.
    return banco.executar(QStringLiteral("DELETE FROM GLB_USU_AUDITORIA"))
        && banco.executar(QStringLiteral("DELETE FROM GLB_PROCD_OUTR WHERE CD_OUTR_PROCD <> 300"))
        && banco.executar(QStringLiteral("UPDATE GLB_PROCD_OUTR SET DS_OUTR_PROCD = 'PROCEDIMENTO EXISTENTE'"))
        && banco.executar(QStringLiteral("DELETE FROM GLB_PROCD_OUTR_GLB_FRMS"))
        && banco.executar(QStringLiteral("DELETE FROM GLB_AUTR_CONC"));
}
