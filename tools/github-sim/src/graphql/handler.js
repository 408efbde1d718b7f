'use strict';
// POST /graphql: parse, validate against GitHub's schema, price, charge the token's budget,
// execute against the world, and answer in GitHub's shapes.

const { parse, validate, execute, GraphQLError } = require('graphql');
const { servedSchema, currentSchema } = require('../schema');
const { analyse } = require('./cost');
const { fieldResolver, typeResolver } = require('./resolvers');
const { iso } = require('../time');

// graphql-js words a few common mistakes differently from GitHub; say them GitHub's way.
function githubWording(err) {
  const out = { message: err.message };
  let m;
  if ((m = /^Cannot query field "([^"]+)" on type "([^"]+)"\./.exec(err.message))) {
    out.message = `Field '${m[1]}' doesn't exist on type '${m[2]}'`;
    out.extensions = { code: 'undefinedField', typeName: m[2], fieldName: m[1] };
  } else if ((m = /^Unknown argument "([^"]+)" on field "([^".]+)\.([^"]+)"\./.exec(err.message))) {
    out.message = `Field '${m[3]}' doesn't accept argument '${m[1]}'`;
    out.extensions = { code: 'argumentNotAccepted', name: m[3], typeName: 'Field', argumentName: m[1] };
  } else if ((m = /^Field "([^"]+)" of type "([^"]+)" must have a selection of subfields/.exec(err.message))) {
    out.message = `Field must have selections (field '${m[1]}' returns ${m[2].replace(/[![\]]/g, '')} but has no selections. Did you mean '${m[1]} { ... }'?)`;
  } else if ((m = /^Syntax Error: (.*)$/.exec(err.message))) {
    const loc = err.locations && err.locations[0];
    out.message = loc ? `Parse error on ${m[1]} at [${loc.line}, ${loc.column}]` : `Parse error on ${m[1]}`;
  }
  if (err.locations) out.locations = err.locations;
  return out;
}

function formatExecutionError(err) {
  const out = {};
  const type = err.extensions && err.extensions.githubType;
  if (type) out.type = type;
  if (err.path) out.path = err.path;
  if (err.locations) out.locations = err.locations;
  out.message = err.message;
  return out;
}

function dedupe(errors) {
  const seen = new Set();
  return errors.filter((e) => {
    const key = `${e.message}@${JSON.stringify(e.locations || [])}`;
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

// Validates a document against the served schema and, when present, GitHub's current one.
function validateDocument(document) {
  const errors = validate(servedSchema(), document).map(githubWording);
  const current = currentSchema();
  if (current) errors.push(...validate(current, document).map(githubWording));
  return dedupe(errors);
}

/**
 * Runs one GraphQL request. `body` is the decoded JSON body; `ctx` carries the world, the
 * token record and the request's web base. Returns { status, body, cost, spent, document, variables }:
 * `cost` is what the document costs, `spent` what was taken from the hour (nothing for a dry
 * run or a request refused for the rate limit).
 */
async function handleGraphQL(body, ctx, tokens, fault) {
  const record = { document: null, variables: null, cost: null, spent: 0 };
  const reply = (status, json) => Object.assign(record, { status, body: json });
  if (!body || typeof body !== 'object' || Array.isArray(body)) {
    return reply(400, { message: 'Problems parsing JSON', documentation_url: 'https://docs.github.com/graphql' });
  }
  const { query, variables, operationName } = body;
  if (typeof query !== 'string') return reply(200, { errors: [{ message: 'A query attribute must be specified and must be a string.' }] });
  record.document = query;
  record.variables = variables === undefined ? null : variables;
  if (variables !== undefined && variables !== null && (typeof variables !== 'object' || Array.isArray(variables))) {
    return reply(200, { errors: [{ message: 'Variables are invalid JSON.' }] });
  }
  let document;
  try {
    document = parse(query);
  } catch (err) {
    if (err instanceof GraphQLError) return reply(200, { errors: [githubWording(err)] });
    throw err;
  }
  const invalid = validateDocument(document);
  if (invalid.length) return reply(200, { errors: invalid });

  const schema = servedSchema();
  const analysis = analyse(schema, document, variables || {}, operationName);
  if (analysis.errors.length) return reply(200, { errors: analysis.errors });
  record.cost = analysis.cost;

  const budget = tokens.graphqlBudget(ctx.token);
  if (!analysis.dryRun) {
    if (budget.remaining() < analysis.cost) {
      return reply(200, { errors: [{ type: 'RATE_LIMITED', code: 'graphql_rate_limit', message: `API rate limit already exceeded for user ID ${ctx.user.databaseId}.` }] });
    }
    budget.charge(analysis.cost);
    record.spent = analysis.cost;
  }
  ctx.rate = { cost: analysis.cost, limit: budget.limit, remaining: budget.remaining(), used: budget.used, resetAt: iso(budget.resetAt), nodeCount: analysis.nodeCount };

  if (fault && fault.kind === 'errors') {
    return reply(200, { data: null, errors: [{ message: fault.message || 'Something went wrong while executing your query. Please include `0000:SIM` when reporting this issue.' }] });
  }
  const result = await execute({
    schema, document, rootValue: {}, contextValue: ctx, variableValues: variables || {}, operationName,
    fieldResolver, typeResolver,
  });
  const json = {};
  if (result.errors && result.errors.length) {
    // A variable that fails to coerce stops the whole request, as on GitHub: no data.
    if (!result.data) return reply(200, { errors: result.errors.map(formatExecutionError) });
  }
  json.data = result.data === undefined ? null : result.data;
  const errors = (result.errors || []).map(formatExecutionError);
  if (fault && fault.kind === 'partial') {
    const first = json.data && Object.keys(json.data).find((k) => k !== 'rateLimit');
    errors.push({ type: 'SERVICE_UNAVAILABLE', path: first ? [first] : undefined, message: fault.message || 'Something went wrong while executing your query. This may be the result of a timeout, or it could be a GitHub bug.' });
  }
  if (errors.length) json.errors = errors;
  return reply(200, json);
}

module.exports = { handleGraphQL, validateDocument };
