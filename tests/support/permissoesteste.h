#pragma once
// Users, groups and rights for the permission and authorization tests.
//
//   user  name              password      group(s)
//   1     ADMINISTRADOR     ADMIN         -
//   7     JOAO DA SILVA     1234          1 OPERADORES
//   42    JOANA D'ARC       Lua           2 SUPERVISORES
//   43    GERENTE GERAL     X             3 GERENCIA (every right)
//   44    ESTAGIARIO        X             4 DESATIVADO (STS_GRP 1)
//   45    GERENTE ANTIGO    X             5 GERENCIA ANTIGA (every right, STS_GRP 2)
//   46    CAIXA CHEFE       SEGREDO42X    2 SUPERVISORES, employee without discount
//   47    FISCAL DE LOJA    FISCAL        2 SUPERVISORES, employee with 12.5 % discount
//
// Windows: 10 FRM_IMP_CONVENIADO, 11 FRM_CAD_CLIENTE, 12 FRM_D'AGUA.
// Window rights (group, window, action, granted):
//   1/10/0 yes, 1/10/1 no, 1/11/2 yes, 2/10/3 yes, 4/10/2 yes (group not in use).
// Named procedures: 2 holds 252 and 9; 4 holds 300; 1 holds 253 with TP_PROCD 0
// (which is no right). 300 is registered as "PROCEDIMENTO EXISTENTE".

#include "support/bancoteste.h"

#include <QString>

namespace Permissoes {
constexpr int Admin = 1;
constexpr int Joao = 7;
constexpr int Supervisora = 42;
constexpr int Gerente = 43;
constexpr int Estagiario = 44;
constexpr int GerenteAntigo = 45;
constexpr int CaixaChefe = 46;
constexpr int Fiscal = 47;
constexpr int FormImportacao = 10;
inline QString Desativacao()
{
    return QStringLiteral("IMPORTAÇÃO - DESATIVAR O CONVENIADO CASO NÃO SEJA LOCALIZADO NO SISTEMA");
}
}

bool PrepararPermissoes(BancoTeste& banco);
// Removes what checks and authorizations write (audit, registrations beyond
// the fixture's, links, authorizations) and turns the query log off, so that
// the next case can use the same database.
bool DesfazerEscritasPermissoes(BancoTeste& banco);
