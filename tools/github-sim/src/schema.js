'use strict';
// The schema the simulator serves: GitHub's published schema from @octokit/graphql-schema,
// extended with what GitHub serves today and that package does not have yet. When GitHub's
// current schema is available beside the repository, documents are checked against it too.

const fs = require('fs');
const path = require('path');
const { buildSchema, extendSchema, parse } = require('graphql');

const EXTENSION_PATH = path.join(__dirname, 'extension.graphql');
const CURRENT_SCHEMA_PATH = path.resolve(__dirname, '../../../../shared/github/schema.docs.graphql');

function packageSchemaPath() {
  // The package exports only an ES module entry; its SDL file sits beside it.
  for (const dir of require.resolve.paths('@octokit/graphql-schema') || []) {
    const candidate = path.join(dir, '@octokit', 'graphql-schema', 'schema.graphql');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('@octokit/graphql-schema is not installed: run npm ci in tools/github-sim');
}

let served = null;
function servedSchema() {
  if (!served) {
    const base = buildSchema(fs.readFileSync(packageSchemaPath(), 'utf8'), { assumeValidSDL: true });
    served = extendSchema(base, parse(fs.readFileSync(EXTENSION_PATH, 'utf8')), { assumeValidSDL: true });
  }
  return served;
}

const currentCache = new Map();
// GitHub's current public schema, or null when the file is not there.
function currentSchema(file = process.env.DOVRIN_GITHUB_SCHEMA || CURRENT_SCHEMA_PATH) {
  if (currentCache.has(file)) return currentCache.get(file);
  let schema = null;
  if (fs.existsSync(file)) schema = buildSchema(fs.readFileSync(file, 'utf8'), { assumeValidSDL: true });
  currentCache.set(file, schema);
  return schema;
}

module.exports = { servedSchema, currentSchema, EXTENSION_PATH, CURRENT_SCHEMA_PATH, packageSchemaPath };
