'use strict';
// Command-line flags of the simulator.

const { parseFlag } = require('./faults');

const USAGE = `Usage: node tools/github-sim [options]

  --port N             port on 127.0.0.1 (0 picks a free one; default 0)
  --preset NAME        demo | large | small (default demo)
  --seed N             seed of the world (default 1)
  --now ISO            the world's present (default: the clock at start)
  --log FILE           append every request as a JSON line to FILE
  --token TOKEN        accept TOKEN for the viewer from the start (repeatable)
  --approve-after N    device flow: pending answers before the outcome (default 1)
  --device-outcome O   device flow: approve | deny | expire (default approve)
  --slow-down N        device flow: answer slow_down to the first N polls of each code
  --device-interval S  device flow: polling interval to announce (default 1)
  --expires-in S       device flow: lifetime of a code (default 900)
  --client-id ID       device flow: accept only this client id
  --hour-budget N      points (GraphQL) and requests (REST) each token may spend an hour
                       (default 5000, GitHub's own)
  --fault RULE         a fault from the start, e.g. status=503,count=2 or delayMs=200 (repeatable)
  --team-dates         demo and large: acme's harness holds a working week, a leave policy and people's dates
  --harness-library    demo and large: acme's harness holds prompts, skills and plans about acme's issues;
                       large also a second harness, acme/handbook, of 1,000 documents
  --board-checks       demo and large: issues each board check catches on acme's board 1, which the
                       harness names as the issue workflow's board
  --committed-dates    demo and large: acme's board 1 gets a date field "Committed" on open issues
                       (overdue, this week, later) and items without a Status
  --help               this text`;

function parseArgs(argv) {
  const opts = { port: 0, preset: 'demo', seed: 1, now: null, log: null, tokens: [], faults: [], device: {} };
  const value = (i, name) => {
    if (i + 1 >= argv.length) throw new Error(`${name} needs a value`);
    return argv[i + 1];
  };
  const int = (text, name) => {
    if (!/^\d+$/.test(text)) throw new Error(`${name} needs a whole number, not "${text}"`);
    return Number(text);
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    switch (a) {
      case '--port': opts.port = int(value(i, a), a); i++; break;
      case '--preset': opts.preset = value(i, a); i++; break;
      case '--seed': opts.seed = int(value(i, a), a); i++; break;
      case '--now': {
        const t = Date.parse(value(i, a));
        if (Number.isNaN(t)) throw new Error(`--now needs an ISO 8601 time, not "${argv[i + 1]}"`);
        opts.now = t;
        i++;
        break;
      }
      case '--log': opts.log = value(i, a); i++; break;
      case '--token': opts.tokens.push(value(i, a)); i++; break;
      case '--approve-after': opts.device.approveAfter = int(value(i, a), a); i++; break;
      case '--device-outcome': opts.device.outcome = value(i, a); i++; break;
      case '--slow-down': opts.device.slowDown = int(value(i, a), a); i++; break;
      case '--device-interval': opts.device.interval = int(value(i, a), a); i++; break;
      case '--expires-in': opts.device.expiresIn = int(value(i, a), a); i++; break;
      case '--client-id': opts.device.clientId = value(i, a); i++; break;
      case '--hour-budget': {
        opts.hourBudget = int(value(i, a), a);
        if (opts.hourBudget < 1) throw new Error(`${a} needs at least 1`);
        i++;
        break;
      }
      case '--fault': opts.faults.push(parseFlag(value(i, a))); i++; break;
      case '--team-dates': opts.teamDates = true; break;
      case '--harness-library': opts.harnessLibrary = true; break;
      case '--board-checks': opts.boardChecks = true; break;
      case '--committed-dates': opts.committedDates = true; break;
      case '--help': case '-h': opts.help = true; break;
      default: throw new Error(`unknown option ${a}`);
    }
  }
  return opts;
}

module.exports = { parseArgs, USAGE };
