#!/usr/bin/env python3
"""Gera os arquivos de exemplo desta pasta (Windows-1252, linhas CR LF).

Os números de cartão, CPF e CNPJ são os do banco de demonstração criado por
kivo-criar-demo; o README.md desta pasta descreve cada linha.

    python3 examples/gerar-exemplos.py [PASTA]
"""
import os
import sys


def luhn(texto):
    """Dígito verificador de Luhn dos 16 primeiros caracteres."""
    soma = 0
    for i, c in enumerate(reversed(texto[:16])):
        p = int(c) * (2 if i % 2 == 0 else 1)
        soma += p // 10 + p % 10
    return (10 - soma % 10) % 10


def cartao(controle):
    base = "639273" + "%010d" % controle
    return base + "00" + str(luhn(base))


def cpf(base9):
    d = [int(x) for x in base9]
    for pesos in (range(10, 1, -1), range(11, 1, -1)):
        r = sum(a * b for a, b in zip(d, pesos)) % 11
        d.append(0 if r < 2 else 11 - r)
    return "".join(map(str, d))


def fmt_cpf(c):
    return "%s.%s.%s-%s" % (c[:3], c[3:6], c[6:9], c[9:])


# Cartões do banco de demonstração (parte de controle -> cliente).
C1, C2, C3, C4, C5, C6 = (cartao(i) for i in range(1, 7))
assert C1 == "6392730000000001000" and C4 == "6392730000000004004"

CNPJ_METALURGICA = "83451276000113"   # convênio 10, produz cartões
CNPJ_COOPERATIVA = "47921358000110"   # convênio 20, não produz cartões
CNPJ_SEM_CONVENIO = "11222333000181"  # válido, mas de nenhum convênio
CNPJ_METALURGICA_FMT = "83.451.276/0001-13"
CNPJ_COOPERATIVA_FMT = "47.921.358/0001-10"

CPF_CARLOS = "52601815906"
CPF_FERNANDA = "08301661305"
CPF_ROBERTO = "18609139034"
CPF_PATRICIA = "99603082430"
CPF_MARCOS = "62819482112"
CPF_LUCIANA = "99351819019"
CPF_ANDRE = "93786579741"
CPF_SIMONE = "54323194897"
CPF_JULIANA = "75749118606"
CPF_RICARDO = "25276018987"
CPF_GUSTAVO = "47104974601"
CPF_CAMILA = "50752917080"
CPF_EDUARDO = "34236671255"  # de dois clientes
# CPFs que não existem no banco de demonstração; cada arquivo usa os seus,
# para que carregar vários arquivos no mesmo banco não misture os casos.
_BASES = ["529982247", "111444777", "390533447", "153509460", "071632058", "826453097",
          "437188201", "610829354", "285736190", "904172635", "318402957", "762039184",
          "503917268", "940281753", "127365840", "685024319", "259817436", "813650972",
          "476193025", "398264107"]
_novos = [cpf(b) for b in _BASES]
CPF_CONV = _novos[0:6]
CPF_ARDEO = _novos[6:10]
CPF_FIDEL = _novos[10:16]
CPF_PARCIAL = _novos[16:20]


def escrever(pasta, nome, linhas):
    dados = "".join(l + "\r\n" for l in linhas).encode("cp1252")
    with open(os.path.join(pasta, nome), "wb") as f:
        f.write(dados)


def pontos_avulso():
    return [
        # boas
        "%s#0000000004#25#2024-05-20#20#" % C4,
        "00000001#00000001#25#2024-05-20#20#",
        "0627814000000012345##10.5#20/05/2024#3#",
        "5067001234567890#0#2,5#01/06/2024#4#",
        "\t %s #0000000005#\t7#15/06/2024#20#  " % C5,
        "%s#0000000004#25#2024-05-20#20#" % C4,
        "",
        # ocorrências
        "%s#0000000004#25#2024-05-20" % C4,
        "%s#0000000004#25#31/02/2024#20#" % C4,
        "%s#0000000004#25#ontem#20#" % C4,
        "9999999999999999999#9999999999#10#20/05/2024#20#",
        "##10#20/05/2024#20#",
        "%s#0000000004#99999999999999999#20/05/2024#20#" % C4,
    ]


def pontos():
    m = CNPJ_METALURGICA
    return [
        # boas
        "12#%s#%s#5/11#12,36#47" % (m, C4),
        "12#%s#%s#28/09/2009#70,00#100" % (m, C4),
        "12#%s#%s#29/09/2009#43,00#101" % (m, C5),
        "504#%s#%s#10/01/2011#149,33#200" % (m, C4),
        "504#%s#%s#10/01/2011#45,90#201" % (m, C4),
        "504#%s#0627814000000012345#02/02/2012#0,03#202" % m,
        "12#%s#%s#5/11#12,36#47" % (m, C4),
        "",
        # ocorrências
        "12#%s#%s#5/11#12,36" % (m, C4),
        "12#%s#%s#31/02/2010#10,00#47" % (m, C4),
        "12#%s#%s#ontem#10,00#47" % (m, C4),
        "12#%s#1234567890123456789#05/11/2008#10,00#47" % m,
        "12#%s##05/11/2008#10,00#47" % m,
        "12#%s#%s#06/11/2008#10,00#47" % (m, C4),
        "99#%s#%s#05/11/2008#10,00#47" % (m, C4),
        "12#%s#%s#15/03/2010#30,00#102" % (m, C4),
        "12#%s#%s#20/04/2010#12,00#103" % (m, C4),
    ]


def conveniados():
    a, b = CNPJ_METALURGICA_FMT, CNPJ_COOPERATIVA
    f = fmt_cpf
    return [
        # boas
        "%s#CARLOS EDUARDO MARTINS#1234#%s#500,00#%s#1" % (a, C1, f(CPF_CARLOS)),
        "%s#JOSÉ CARLOS D'ÁVILA#3333##750,50#%s#1" % (a, f(CPF_CONV[0])),
        "%s#MARIA APARECIDA NUNES#3334##400,00#123#1" % a,
        "%s#PATRICIA G RIBEIRO#9999##650,00#%s#1" % (a, f(CPF_PATRICIA)),
        "%s#SIMONE CARVALHO DIAS#4002##250,00#%s#1" % (a, f(CPF_SIMONE)),
        "%s#LUCIANA FERREIRA SANTOS#501##380,00#%s#2" % (b, CPF_LUCIANA),
        "%s#RAFAEL MOREIRA#601##200,00#%s#1" % (b, CPF_CONV[1]),
        # grade de inconsistências
        "%s#OUTRA PESSOA QUALQUER#1234##300,00#%s#1" % (a, CPF_CONV[2]),
        # ocorrências
        "%s#ROBERTO ALVES PEREIRA#7890##300,00#%s#1" % (a, f(CPF_ROBERTO)),
        "%s#ANDRE LUIZ BARBOSA#4001##450,00#%s#1" % (a, f(CPF_ANDRE)),
        "%s#LUCIANA FERREIRA SANTOS#4003##350,00#%s#1" % (a, f(CPF_LUCIANA)),
        "%s#FULANO SEM CAMPOS#123" % a,
        "",
        "%s#JOÃO NINGUÉM#10##100,00#%s#1" % (CNPJ_SEM_CONVENIO, CPF_CONV[3]),
        "%s#JOÃO NINGUÉM FILHO#11##100,00#%s#1" % (CNPJ_SEM_CONVENIO, CPF_CONV[4]),
        "SEM CNPJ#PEDRO SEM EMPRESA#12##100,00#%s#1" % CPF_CONV[5],
        # a última linha é boa: com "Desativar" ela decide o convênio desativado
        "%s#FERNANDA LIMA COSTA#4567#%s#900,00#%s#1" % (a, C2, f(CPF_FERNANDA)),
    ]


def ardeo(card, nome, matricula, endereco, bairro, cidade, uf, cpf_, limite, tel, cnpj, campos=24):
    f = [""] * 25
    f[1], f[2], f[3], f[4] = "1", "A", card, nome
    f[5], f[6], f[7], f[8] = "15/03/1980", "M", "", "EMPREGADO"
    f[9], f[10], f[11], f[12], f[13] = matricula, endereco, bairro, cidade, uf
    f[14], f[15], f[16], f[17], f[18] = cpf_, limite, "0", "", tel
    f[19], f[20], f[21], f[22], f[23] = "", "", "", "", "QUINTELA"
    f[24] = cnpj
    return ",".join(f[1:campos + 1])


def conveniados_ardeo():
    c = CNPJ_COOPERATIVA_FMT
    return [
        # boas
        ardeo("5067009988776655", "ANTÔNIO JOSÉ DE OLIVEIRA", "M-701", "RUA XV DE NOVEMBRO 1200", "CENTRO",
              "BLUMENAU", "SC", fmt_cpf(CPF_ARDEO[0]), "150.50", "(47) 3322-1100", c),
        ardeo("5067009988776656", "CLÁUDIA D'ÁVILA SANTOS", "702", "RUA DA PRAIA 33", "CENTRO",
              "DIAS D'ÁVILA", "BA", CPF_ARDEO[1], "220", "(71) 3625-0000", c),
        ardeo("", "JOSÉ DA SILVA SAURO", "703", "ESTRADA GERAL S/N", "INTERIOR",
              "VILA INEXISTENTE", "SC", CPF_ARDEO[2], "99.90", "", c),
        ardeo("", "LUCIANA FERREIRA SANTOS", "501", "RUA DAS FLORES 10", "VELHA",
              "BLUMENAU", "SC", CPF_LUCIANA, "400.00", "(47) 3333-4444", c),
        # ocorrências
        ardeo("", "CAMPOS FALTANDO", "704", "RUA A 1", "CENTRO", "BLUMENAU", "SC", CPF_ARDEO[3], "100.00", "", c, campos=23),
        ardeo("", "SEM MATRÍCULA", "SEM", "RUA B 2", "CENTRO", "BLUMENAU", "SC", CPF_ARDEO[3], "100.00", "", c),
        ardeo("", "LIMITE ZERO", "705", "RUA C 3", "CENTRO", "BLUMENAU", "SC", CPF_ARDEO[3], "0.00", "", c),
        ardeo("", "LIMITE TEXTO", "706", "RUA D 4", "CENTRO", "BLUMENAU", "SC", CPF_ARDEO[3], "ABC", "", c),
        ardeo("", "EMPRESA DESCONHECIDA", "707", "RUA E 5", "CENTRO", "BLUMENAU", "SC", CPF_ARDEO[3], "100.00", "",
              "11.222.333/0001-81"),
        # a última linha é boa
        ardeo("", "RAFAELA BORGES", "708", "RUA F 6", "GARCIA", "BLUMENAU", "SC", CPF_ARDEO[3], "310.00",
              "(47) 3222-0808", c),
    ]


def fid(card, nome, cpf_, classe, endereco="Rua Felipe Schmidt, 515", bairro="Centro", cidade="FLORIANÓPOLIS",
        uf="SC", cep="88010-001", ddd="48", tel="32251234", dddfax="48", fax="", email="", sexo="M",
        nascimento="15/08/1975"):
    return "#".join([card, nome, cpf_, classe, endereco, bairro, cidade, uf, cep, ddd, tel, dddfax, fax, email,
                     sexo, nascimento])


def fidelidade():
    return [
        # boas
        fid(C4, "Ricardo Nunes Oliveira", fmt_cpf(CPF_RICARDO), "A", tel="32251234", fax="32251235",
            email="ricardo.oliveira@exemplo.com.br"),
        fid("990627814000000055501", "Mariana Câmara Teixeira", fmt_cpf(CPF_FIDEL[0]), "C", "Rua das Palmeiras, 45",
            "América", "JOINVILLE", "SC", "89204-000", "47", "34331122", "", "", "mariana@exemplo.com.br", "F",
            "31/12/1990"),
        fid("0627814000000077703", "Camila Duarte Freitas", CPF_CAMILA, "VIP", "Av. Beira-Mar Norte, 2000",
            "Agronômica", sexo="F", nascimento="07/07/2001"),
        # The card of the scheme takes the partner's digits 7 to 18 and drops
        # the last one: partner cards that differ only there would be given
        # the same new card, so the examples vary the digits before it.
        fid("0627814000000099020", "Ana D'Ávila Souza", fmt_cpf(CPF_FIDEL[1]), "a", "Rua D'Ajuda, 10", "Estreito",
            sexo="f", nascimento="31/02/1980"),
        fid("0627814000000099030", "José   Carlos   Lima", CPF_FIDEL[2], "", sexo="", nascimento=""),
        "     ",
        fid("ABC", "Primeiro campo com letras", CPF_FIDEL[3], "A"),
        fid("", "Linha que começa com cerquilha", CPF_FIDEL[3], "A"),
        # ocorrências
        fid(C5, "Gustavo Henrique Pinto", fmt_cpf(CPF_EDUARDO), "B"),
        fid("0627814000000066604", "Eduardo Fonseca", CPF_EDUARDO, "B"),
        fid(C4, "Ricardo Nunes Oliveira", fmt_cpf(CPF_JULIANA), "A"),
        fid(C4, "Ricardo Nunes Oliveira", fmt_cpf(CPF_MARCOS), "A"),
        fid(C6, "Gustavo Henrique Pinto", CPF_GUSTAVO, "B", cidade="FLORIPA"),
        fid("1111110000000003001", "Teste Cartão Repetido", fmt_cpf(CPF_FIDEL[4]), "B"),
        # 2002 de novo, sem nome nem CPF: os guardados ficam; ano de dois dígitos
        fid(C4, "", "", "A", nascimento="30/11/92"),
        fid("12345", "Cartão Curto", fmt_cpf(CPF_FIDEL[4]), "B"),
        # a última linha interrompe a carga: só 15 campos
        "#".join(fid("0627814000000099040", "Linha Curta", CPF_FIDEL[5], "A").split("#")[:15]),
    ]


def fidelidade_parcial():
    return [
        # boas
        "%s#Gustavo Henrique Pinto#%s#B" % (C6, fmt_cpf(CPF_GUSTAVO)),
        "0627814000000088010#Paulo Roberto Lopes#%s#VIP" % fmt_cpf(CPF_PARCIAL[0]),
        "0627814000000088020#Renata Alves#%s#X#Rua Ignorada, 1#Bairro Ignorado" % CPF_PARCIAL[1],
        "0627814000000088030#Sem Cpf Válido#123#A",
        "",
        "XYZ#Linha com letras no cartão#%s#A" % CPF_PARCIAL[2],
        # ocorrências
        "%s#Gustavo Henrique Pinto#%s#B" % (C5, fmt_cpf(CPF_EDUARDO)),
        "0627814000000088040#Eduardo Fonseca#%s#B" % CPF_EDUARDO,
        "%s#Ricardo Nunes Oliveira#%s#A" % (C4, fmt_cpf(CPF_JULIANA)),
        "%s#Ricardo Nunes Oliveira#%s#A" % (C4, fmt_cpf(CPF_MARCOS)),
        "1111110000000003001#Cartão Repetido#%s#B" % fmt_cpf(CPF_PARCIAL[3]),
        # a última linha interrompe a carga: só 3 campos
        "0627814000000088990#Só Três Campos#%s" % CPF_PARCIAL[3],
    ]


def mensagens():
    m = CNPJ_METALURGICA
    return [
        # primeira linha do arquivo sem CNPJ
        "#123#Linha sem CNPJ no começo do arquivo",
        # boas
        "%s#1234#Bom dia" % m,
        "%s#00001234#Ligar para o RH" % m,
        "%s#4567#Renovação do cartão: traga um documento com foto" % CNPJ_METALURGICA_FMT,
        "%s#501#Mensagem com apóstrofo: d'água" % CNPJ_COOPERATIVA,
        # ocorrências
        "",
        "%s#1234" % m,
        "%s#1#Empresa sem convênio" % CNPJ_SEM_CONVENIO,
        "%s#2#Empresa sem convênio, de novo" % CNPJ_SEM_CONVENIO,
        "SEM CNPJ#1234#CNPJ sem dígitos depois de outro CNPJ",
        "%s#9999#Matrícula que não existe" % m,
        "%s#A123#Matrícula com letra" % m,
        "%s#12'3#Matrícula com apóstrofo" % m,
        # boa: o "#" faz parte da mensagem
        "%s#4567#Pedido #45 pronto" % m,
    ]


def main():
    pasta = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    escrever(pasta, "pontos-avulso.txt", pontos_avulso())
    escrever(pasta, "pontos.txt", pontos())
    escrever(pasta, "conveniados.txt", conveniados())
    escrever(pasta, "conveniados-ardeo.txt", conveniados_ardeo())
    escrever(pasta, "fidelidade.txt", fidelidade())
    escrever(pasta, "fidelidade-parcial.txt", fidelidade_parcial())
    escrever(pasta, "mensagens.txt", mensagens())


if __name__ == "__main__":
    main()
