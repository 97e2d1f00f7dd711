#!/usr/bin/env bash
# Starts the local PostgreSQL cluster that the tests reach through ODBC, and
# makes sure the test role exists. Safe to run more than once.
set -euo pipefail
PGVER=$(ls /usr/lib/postgresql | sort -V | tail -n 1)
if ! pg_lsclusters -h | grep -q .; then
    pg_createcluster "$PGVER" main
fi
read -r ver name port status _ < <(pg_lsclusters -h | head -n 1)
if [ "$status" != "online" ]; then
    pg_ctlcluster "$ver" "$name" start
fi
for i in $(seq 1 30); do
    if su postgres -c "psql -p $port -qAtc 'select 1'" >/dev/null 2>&1; then break; fi
    sleep 1
done
ROLE=${KIVO_PG_USER:-kivo}
PASS=${KIVO_PG_PASSWORD:-kivo}
su postgres -c "psql -p $port -qAt" <<SQL
DO \$\$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '$ROLE') THEN
    CREATE ROLE $ROLE LOGIN SUPERUSER PASSWORD '$PASS';
  END IF;
END
\$\$;
SQL
echo "PostgreSQL $ver/$name on port $port, role $ROLE ready"
