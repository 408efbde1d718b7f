'use strict';
// Validates the GraphQL documents of a request log against GitHub's current public schema,
// so that a query the application sends is known to work against GitHub itself and not only
// against the simulator's schema.

const fs = require('fs');
const { parse, validate } = require('graphql');
const { currentSchema, CURRENT_SCHEMA_PATH } = require('./schema');

function validateLogFile(file, schemaFile = process.env.DOVRIN_GITHUB_SCHEMA || CURRENT_SCHEMA_PATH) {
  const schema = currentSchema(schemaFile);
  if (!schema) throw new Error(`GitHub's schema is not at ${schemaFile}`);
  const problems = [];
  let checked = 0;
  const seen = new Map();
  const lines = fs.readFileSync(file, 'utf8').split('\n');
  lines.forEach((line, index) => {
    if (!line.trim()) return;
    let entry;
    try {
      entry = JSON.parse(line);
    } catch {
      problems.push({ line: index + 1, document: line.slice(0, 200), messages: ['not a JSON line'] });
      return;
    }
    if (typeof entry.document !== 'string') return;
    checked += 1;
    let messages = seen.get(entry.document);
    if (messages === undefined) {
      try {
        messages = validate(schema, parse(entry.document)).map((e) => e.message);
      } catch (err) {
        messages = [err.message];
      }
      seen.set(entry.document, messages);
    }
    if (messages.length) problems.push({ line: index + 1, document: entry.document, messages });
  });
  return { checked, problems };
}

module.exports = { validateLogFile };
