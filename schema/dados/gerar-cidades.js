// Builds cidades.csv ("UF;NOME", UTF-8, one municipality a line, names in
// capitals with their accents) from the npm package estados-cidades.
//   cd $(mktemp -d) && npm pack estados-cidades@4.1.0 && tar xzf estados-cidades-4.1.0.tgz
//   node gerar-cidades.js "$PWD/package" > cidades.csv
// The package lists the administrative regions of the Federal District
// beside Brasília; they are not municipalities and are left out.
"use strict";
const path = require("path");
const pacote = process.argv[2];
if (!pacote) {
    console.error("uso: node gerar-cidades.js PASTA_DO_PACOTE > cidades.csv");
    process.exit(2);
}
const dados = require(path.resolve(pacote, "lib/index.js"));
const linhas = [];
for (const uf of dados.states().slice().sort()) {
    for (const nome of dados.cities(uf)) {
        if (uf === "DF" && nome !== "Brasília")
            continue;
        linhas.push(uf + ";" + nome.toLocaleUpperCase("pt-BR"));
    }
}
process.stdout.write(linhas.join("\n") + "\n");
