'use strict';
// GitHub's published REST description (npm @octokit/openapi, dereferenced), for checking that
// an answer of the simulator is one GitHub could give: the operation is found by method and
// path template, and the body is validated against the schema of the answer's status.

const fs = require('node:fs');
const path = require('node:path');
const Ajv = require('ajv');
const addFormats = require('ajv-formats');

let description = null;
// GitHub's basic error, as its description writes it (the dereferenced file keeps no components).
const BASIC_ERROR = {
  title: 'Basic Error', description: 'Basic Error', type: 'object',
  properties: { message: { type: 'string' }, documentation_url: { type: 'string' }, url: { type: 'string' }, status: { type: 'string' } },
};
let ajv = null;
const compiled = new Map();

function load() {
  if (description) return description;
  const file = path.join(path.dirname(require.resolve('@octokit/openapi/package.json')), 'generated', 'api.github.com.deref.json');
  description = JSON.parse(fs.readFileSync(file, 'utf8'));
  // OpenAPI 3.0's `nullable` is understood; GitHub's own keywords (x-github, example) are not schema.
  ajv = new Ajv({ strict: false, allErrors: true, validateFormats: true });
  addFormats(ajv);
  return description;
}

// OpenAPI 3.0's `nullable` as plain JSON Schema: a type that also allows null, or any of the
// schema and null where the schema names no type (GitHub writes both).
function jsonSchema(schema) {
  if (Array.isArray(schema)) return schema.map(jsonSchema);
  if (!schema || typeof schema !== 'object') return schema;
  const out = {};
  for (const [k, v] of Object.entries(schema)) {
    if (k === 'nullable' || k === 'example' || k === 'examples') continue;
    out[k] = k === 'properties' || k === 'patternProperties'
      ? Object.fromEntries(Object.entries(v).map(([name, s]) => [name, jsonSchema(s)]))
      : jsonSchema(v);
  }
  if (schema.nullable !== true) return out;
  if (typeof out.type === 'string') {
    out.type = [out.type, 'null'];
    if (Array.isArray(out.enum) && !out.enum.includes(null)) out.enum = [...out.enum, null];
    return out;
  }
  return { anyOf: [out, { type: 'null' }] };
}

function templateRegex(template) {
  const source = template.split('/').map((part) => (/^\{.+\}$/.test(part) ? '[^/]+' : part.replace(/[.*+?^$()|[\]\\]/g, '\\$&'))).join('/');
  return new RegExp(`^${source}$`);
}

// The path template of GitHub's description that `urlPath` (without the query) is an instance
// of, preferring the one with the fewest parameters when several match.
function operationFor(method, urlPath) {
  const doc = load();
  let best = null;
  for (const [template, item] of Object.entries(doc.paths)) {
    const op = item[method.toLowerCase()];
    if (!op || !templateRegex(template).test(urlPath)) continue;
    const params = (template.match(/\{/g) || []).length;
    if (!best || params < best.params) best = { template, op, params };
  }
  return best;
}

// Empty when `body` is what GitHub's description says `method urlPath` answers with `status`;
// otherwise a list of readable problems.
function problems(method, urlPath, status, body) {
  const found = operationFor(method, urlPath);
  if (!found) return [`no operation ${method} ${urlPath} in GitHub's description`];
  let response = found.op.responses[String(status)];
  // GitHub answers a missing resource or a refusal with its basic error even where an operation
  // lists only its success.
  if (!response && status >= 400) response = { content: { 'application/json': { schema: BASIC_ERROR } } };
  if (!response) return [`${method} ${found.template} has no ${status} answer in GitHub's description (it has ${Object.keys(found.op.responses).join(', ')})`];
  const content = response.content && (response.content['application/json'] || Object.values(response.content)[0]);
  if (!content || !content.schema) return body === null || body === undefined || body === '' ? [] : [`${method} ${found.template} ${status} has no body in GitHub's description`];
  const key = `${method} ${found.template} ${status}`;
  let validate = compiled.get(key);
  if (!validate) {
    validate = ajv.compile(jsonSchema(content.schema));
    compiled.set(key, validate);
  }
  if (validate(body)) return [];
  return validate.errors.map((e) => `${key}: ${e.instancePath || '(body)'} ${e.message}${e.params && e.params.missingProperty ? '' : ''}`);
}

module.exports = { problems, operationFor };
