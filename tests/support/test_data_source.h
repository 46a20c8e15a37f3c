#pragma once

#include "storage/data_source.h"

#include <QString>

// Where a test keeps its tables: a folder of dBase files, or, when CTest runs the test's
// "_server" variant (TARVELO_TEST_SERVER_DIR set), a schema of its own on the private
// PostgreSQL cluster that tools/test_server.sh keeps for the run. Schemas and databases made
// here are dropped when the process ends. A cluster that does not answer ends the test
// process with a message: no test can pass without it.

// True when the tests' data sources are on the cluster.
bool TestsOnServer();

// The data source of a test that would use `folder`: the folder itself (made if missing) or,
// on the cluster, a URI whose search_path is a new empty schema of database tarvelo_tests, so
// that unqualified table names land there. The folder is made in both cases, for the files
// that go with the data.
DataSource TestDataSource(const QString &folder);

// The URI of `database` on the cluster as `user` (the cluster's superuser by default), for
// tests that need a whole database or another login.
QString TestServerUri(const QString &database, const QString &user = QString());

// The URI of a new empty database, for tests of what a whole database holds.
QString CreateTestDatabase();

// The cluster's socket folder: the `host` of its URIs.
QString TestServerSocketDir();

// A role whose login the cluster refuses unless its password is given.
QString TestServerRefusedRole();
QString TestServerRefusedPassword();

// Stop the cluster, keeping its data, and start it again on the same socket: the connection
// of a running operation drops. A test calling these has a cluster of its own (STOPS_SERVER of
// tarvelo_add_test and tarvelo_run_on_test_server), as every other test on the shared one
// would find it stopped. A cluster left stopped is started again when the process ends.
void StopTestServer();
void StartTestServer();
